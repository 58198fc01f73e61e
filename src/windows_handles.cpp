/*
 * Makes the handles a child process is given: the null device, an inheritable copy, or the two
 * ends of a pipe. Each call wraps the raw handle it gets in an owning Handle at once, or turns the
 * last error into a failure that names the call.
 */
#include "windows_handles.h"

#include <string>

#include "windows_text.h"

Failure lastSystemFailure(std::string_view what) {
    return Failure::because(std::string(what) + ": " + systemMessage(GetLastError()));
}

Outcome<Handle> nullDevice() {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                              OPEN_EXISTING, 0, nullptr));
    if (!device) return fail<Handle>(lastSystemFailure("CreateFileW NUL"));
    return succeed(std::move(device));
}

Outcome<Handle> inheritableCopy(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullDevice();
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return fail<Handle>(lastSystemFailure("DuplicateHandle"));
    }
    return succeed(Handle(copy));
}

Outcome<Pipe> makePipe() {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    // Null attributes keep both ends out of children; an inherited write end would keep the reader
    // from seeing the end.
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return fail<Pipe>(lastSystemFailure("CreatePipe"));
    return succeed(Pipe{Handle(readEnd), Handle(writeEnd)});
}
