// A read or a write that a signal interrupts comes back with EINTR only
// when the signal arrives during the call; this file stands in for both
// calls to make that happen on the descriptor a test names.

#include "posix_io.h"

#include "c_library.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

int interruptedFd = -1;
int interruptions = 0;  // the calls on it still to fail with EINTR
int calls = 0;          // the calls made on it

// Whether this call on `fd` is to be interrupted; counts the call.
bool interrupting(int fd) {
    if (fd != interruptedFd) return false;
    ++calls;
    if (interruptions == 0) return false;
    --interruptions;
    errno = EINTR;
    return true;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    if (interrupting(fd)) return -1;
    return real(__func__, &read)(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    if (interrupting(fd)) return -1;
    return real(__func__, &write)(fd, buffer, size);
}

}  // extern "C"

namespace {

TEST(PosixIo, MakesAnInterruptedReadOrWriteAgain) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    interruptedFd = ends[1];
    interruptions = 2;
    calls = 0;
    EXPECT_EQ(writeAll(ends[1], "typed\n"), 0);
    EXPECT_EQ(calls, 3);

    interruptedFd = ends[0];
    interruptions = 2;
    calls = 0;
    char buffer[16];
    const ReadResult got = readSome(ends[0], buffer);
    EXPECT_EQ(calls, 3);
    interruptedFd = -1;
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(std::string_view(buffer, got.bytes), "typed\n");
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
