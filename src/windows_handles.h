#pragma once

// The handles the Windows runner gives a child, each closed when it goes
// out of scope.

#include <utility>

#include <windows.h>

#include "failure.h"

// Closes its handle when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
        return *this;
    }
    ~Handle() { reset(); }
    HANDLE get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    void reset() noexcept {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// The failure of the Windows call `what`, from its last error.
Failure lastSystemFailure(std::string_view what);

// The null device, readable and writable, for a child to inherit.
Outcome<Handle> nullDevice();

// An inheritable copy of `handle`: one of the program's own standard
// handles, or a pipe's end. A standard handle the program was started
// without (none, or an invalid one, as a program without a console has)
// becomes the null device, as a closed descriptor stays closed for a child
// on POSIX; a handle that exists but cannot be copied fails, since the
// child would write elsewhere than asked.
Outcome<Handle> inheritableCopy(HANDLE handle);

// Neither end is inheritable: the child is handed a copy of its own end.
struct Pipe {
    Handle readEnd;
    Handle writeEnd;
};

Outcome<Pipe> makePipe();
