/*
 * Exercises inheritableCopy on a live pipe end, on the two values that mean no stream, and on a
 * number that is no open handle. Real writes through the copies show that they work, beyond the
 * call merely reporting success.
 */
#include "windows_handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string readSome(HANDLE from) {
    char buffer[64];
    DWORD got = 0;
    if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) return "(read failed)";
    return std::string(buffer, got);
}

bool writes(HANDLE to, std::string_view text) {
    DWORD written = 0;
    return WriteFile(to, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

TEST(InheritableCopy, CopiesAHandleForTheChild) {
    Outcome<Pipe> pipe = makePipe();
    ASSERT_FALSE(pipe.failure) << pipe.failure.text();
    const Outcome<Handle> copy = inheritableCopy(pipe.value.writeEnd.get());
    ASSERT_FALSE(copy.failure) << copy.failure.text();
    EXPECT_NE(copy.value.get(), pipe.value.writeEnd.get());
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(copy.value.get(), &flags));
    EXPECT_TRUE(flags & HANDLE_FLAG_INHERIT);
    // A child that inherited the read end would keep it open after the parent closed its own,
    // hiding the broken pipe from writers.
    ASSERT_TRUE(GetHandleInformation(pipe.value.readEnd.get(), &flags));
    EXPECT_FALSE(flags & HANDLE_FLAG_INHERIT);
    // The write comes first, since reading an empty pipe would block; its 16 bytes fit the 64-byte
    // buffer in readSome.
    EXPECT_TRUE(writes(copy.value.get(), "through the copy"));
    EXPECT_EQ(readSome(pipe.value.readEnd.get()), "through the copy");
}

TEST(InheritableCopy, GivesTheNullDeviceForAStreamTheProgramHasNot) {
    // INVALID_HANDLE_VALUE is also the current process's pseudo handle, so DuplicateHandle would
    // accept it and yield a process handle, which the write below would expose.
    for (const HANDLE none : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
        const Outcome<Handle> copy = inheritableCopy(none);
        ASSERT_FALSE(copy.failure) << copy.failure.text();
        EXPECT_TRUE(writes(copy.value.get(), "into nothing"));
    }
}

TEST(InheritableCopy, FailsOnAHandleThatCannotBeCopied) {
    const Outcome<Handle> copy = inheritableCopy(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7ffff0)));
    EXPECT_TRUE(copy.failure.text().starts_with("DuplicateHandle: ")) << copy.failure.text();
    EXPECT_FALSE(copy.value);
}

}  // namespace
