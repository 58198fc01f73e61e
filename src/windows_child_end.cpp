/*
 * Moves bytes to and from a child process through handles, and turns the way it ended into a
 * `ChildResult`. Each system call that fails becomes a `Failure`, returned or stored in the
 * result.
 */
#include "windows_child_end.h"

#include <algorithm>
#include <array>

#include "windows_handles.h"
#include "windows_text.h"

Failure readAll(HANDLE from, std::string& into) {
    std::array<char, 65536> buffer;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            const DWORD error = GetLastError();
            // Reported once the write end's last handle is closed and the pipe is drained; a copy
            // left open anywhere keeps this loop waiting.
            if (error == ERROR_BROKEN_PIPE) return {};
            return Failure::because("ReadFile: " + systemMessage(error));
        }
        // A pipe gives zero bytes only when the writer wrote zero bytes,
        // which is no end.
        into.append(buffer.data(), got);
    }
}

Failure writeAll(HANDLE to, std::string_view text) {
    // WriteFile takes a DWORD's worth at most.
    constexpr std::size_t mostAtOnce = 1 << 20;
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(to, text.data(), static_cast<DWORD>(std::min(text.size(), mostAtOnce)), &written, nullptr)) {
            return lastSystemFailure("WriteFile");
        }
        // Drops only what was taken, so a short write resumes at the right byte.
        text.remove_prefix(written);
    }
    return {};
}

void recordExit(DWORD code, ChildResult& result) {
    constexpr DWORD firstErrorStatus = 0xC0000000;
    // 0xC0000005, an access violation, is abnormal; 1 is exited, yet still sets a failure below.
    result.end = code >= firstErrorStatus ? ChildEnd::abnormal : ChildEnd::exited;
    result.status = code;
    if (code != 0) result.failure = Failure::because(exitStatusText(code));
    if (code == STATUS_CONTROL_C_EXIT) noteInterruptThatEndedAChild();
}

void waitForEnd(HANDLE process, ChildResult& result) {
    DWORD code = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
        result.failure = lastSystemFailure("WaitForSingleObject");
    } else if (!GetExitCodeProcess(process, &code)) {
        result.failure = lastSystemFailure("GetExitCodeProcess");
    } else {
        recordExit(code, result);
        return;
    }
    // Reached only when the wait or the query failed; `status` stays as the caller left it.
    result.end = ChildEnd::lost;
}
