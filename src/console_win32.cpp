#include "console.h"

#include <atomic>

#include "windows_child_end.h"
#include "windows_text.h"

#include <shellapi.h>

namespace {

HANDLE handleOf(Stream stream) {
    return GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A pipe whose reader went away is no failure, as on POSIX; anything else
// that stops a write is, with Windows' description of it.
Failure writeFailure() {
    const DWORD error = GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return {};
    return Failure::because(systemMessage(error));
}

// Whether Ctrl-C or Ctrl-Break came. Windows calls the handler on a thread
// of its own.
std::atomic<bool> interruptCame{false};

BOOL WINAPI noteInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interruptCame = true;
    return TRUE;
}

}  // namespace

void holdInterrupts() {
    // Git, on the same console, gets the event as well. A program started
    // with Ctrl-C ignored (a new process group's default) never sees one.
    SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

void noteInterruptThatEndedAChild() {
    interruptCame = true;
}

bool interrupted() {
    return interruptCame;
}

int endAsInterrupted(int otherwise) {
    // Windows ends no process by a signal.
    return otherwise;
}

void prepareConsole() {
    // Nothing to do: Windows has no SIGPIPE (a write to a closed pipe fails
    // with ERROR_NO_DATA, which `write` takes as a reader that left), and
    // the handles of the pipes made for Git never take a standard slot.
}

Failure write(Stream stream, std::string_view text) {
    const HANDLE handle = handleOf(stream);
    // A program started without this stream writes to nowhere, as a POSIX
    // one does to the null device put in its place.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
    if (isConsole(handle)) {
        // A console shows UTF-16 correctly whatever its code page; bytes
        // would be read in that code page instead.
        const std::wstring wide = widen(text);
        DWORD written = 0;
        for (std::size_t at = 0; at < wide.size(); at += written) {
            if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr)) {
                return writeFailure();
            }
            if (written == 0) return Failure::because(systemMessage(ERROR_WRITE_FAULT));
        }
        return {};
    }
    // Pipes and files get the bytes unchanged, UTF-8 and line feeds alone.
    DWORD written = 0;
    for (; !text.empty(); text.remove_prefix(written)) {
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return writeFailure();
        if (written == 0) return Failure::because(systemMessage(ERROR_WRITE_FAULT));
    }
    return {};
}

std::vector<std::string> programArguments(int, char**) {
    // The narrow argv of main is in the ANSI code page and loses every
    // character outside it; the wide command line holds them all.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

Outcome<std::size_t> readInput(std::span<char> buffer) {
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (isConsole(handle)) {
        // Typed text comes as UTF-16, whatever the console's code page. One
        // UTF-16 unit takes at most three bytes of UTF-8.
        std::wstring wide(buffer.size() / 3, L'\0');
        DWORD got = 0;
        if (!ReadConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &got, nullptr)) {
            return fail<std::size_t>(Failure::because(systemMessage(GetLastError())));
        }
        const std::string utf8 = narrow(std::wstring_view(wide).substr(0, got));
        // Ctrl+Z at the start of a line is how a console user ends the input.
        if (utf8.starts_with('\x1a')) return succeed(std::size_t{0});
        utf8.copy(buffer.data(), utf8.size());
        return succeed(utf8.size());
    }
    DWORD got = 0;
    if (!ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        const DWORD error = GetLastError();
        // The writing end of a pipe closing is the end of input.
        if (error == ERROR_BROKEN_PIPE) return succeed(std::size_t{0});
        return fail<std::size_t>(Failure::because(systemMessage(error)));
    }
    return succeed(static_cast<std::size_t>(got));
}
