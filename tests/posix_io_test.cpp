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

// A pipe, closed when the test ends.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    Pipe() {
        int ends[2];
        if (::pipe(ends) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
    ~Pipe() {
        ::close(readEnd);
        ::close(writeEnd);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

// Interrupts the next two calls on `fd`.
void interruptTwice(int fd) {
    interruptedFd = fd;
    interruptions = 2;
    calls = 0;
}

TEST(PosixIo, MakesAnInterruptedWriteAgain) {
    const Pipe pipe;
    interruptTwice(pipe.writeEnd);
    const int error = writeAll(pipe.writeEnd, "typed\n");
    interruptedFd = -1;
    EXPECT_EQ(calls, 3);
    // Before the read, which would wait for ever on a pipe left empty.
    ASSERT_EQ(error, 0);
    char buffer[16];
    EXPECT_EQ(::read(pipe.readEnd, buffer, sizeof buffer), 6);
}

TEST(PosixIo, MakesAnInterruptedReadAgain) {
    const Pipe pipe;
    ASSERT_EQ(::write(pipe.writeEnd, "typed\n", 6), 6);
    interruptTwice(pipe.readEnd);
    char buffer[16];
    const ReadResult got = readSome(pipe.readEnd, buffer);
    interruptedFd = -1;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(std::string_view(buffer, got.bytes), "typed\n");
}

}  // namespace
