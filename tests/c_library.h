#pragma once

// For the tests that stand in for a call of the C library: a definition in
// the test program wins over the C library's, and hands each call on to
// the real one unless the test means it to fail.

#include <dlfcn.h>

// The C library's own function `name`, of the type of `self`.
template <typename Function>
Function* real(const char* name, Function*) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}
