// A read or a write that a signal interrupts comes back with EINTR only
// when the signal arrives during the call, and a read of a pipe fails
// (EIO) only when the system itself fails; this file stands in for both
// calls to make that happen on the descriptor a test names.

#include "posix_io.h"

#include "c_library.h"
#include "child_process.h"
#include "git_access.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The calls to fail: the next `failures` calls on `fd`, each with `error`.
struct Fault {
    int fd = -1;
    int error = 0;
    int failures = 0;
    int calls = 0;  // the calls made on `fd`
};

Fault fault;

// For `Fault::fd`: the first pipe that is read, whose descriptor the test
// cannot know beforehand when the code under test makes the pipe itself.
constexpr int firstPipeRead = -2;

bool isPipe(int fd) {
    struct stat status{};
    return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

// Whether this call on `fd` is to fail; counts the call.
bool failing(int fd) {
    if (fd != fault.fd) return false;
    ++fault.calls;
    if (fault.failures == 0) return false;
    --fault.failures;
    errno = fault.error;
    return true;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    if (fault.fd == firstPipeRead && isPipe(fd)) fault.fd = fd;
    if (failing(fd)) return -1;
    return real(__func__, &read)(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    if (failing(fd)) return -1;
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
    fault = {fd, EINTR, 2, 0};
}

TEST(PosixIo, MakesAnInterruptedWriteAgain) {
    const Pipe pipe;
    interruptTwice(pipe.writeEnd);
    const int error = writeAll(pipe.writeEnd, "typed\n");
    fault.fd = -1;
    EXPECT_EQ(fault.calls, 3);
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
    fault.fd = -1;
    EXPECT_EQ(fault.calls, 3);
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(std::string_view(buffer, got.bytes), "typed\n");
}


// Runs `run` with a stand-in Git that prints a listing and exits with 0,
// and fails with EIO the first read of a pipe: that of the Git's output.
// Returns what `run` returned, once it is known that the fault was met,
// by one read and no other.
template <typename Run>
auto withTheFirstReadOfGitFailing(Run run) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    // Whether the listing comes before the pipe's read end is closed or
    // after, the Git ends with 0: a write that finds no reader neither
    // kills it nor changes its status.
    folder.script("bin/git", "trap '' PIPE\necho '  a 1a2b [o/a: gone]' 2>/dev/null\nexit 0");
    fault = {firstPipeRead, EIO, 1, 0};
    auto result = run();
    const Fault met = std::exchange(fault, Fault{});
    EXPECT_NE(met.fd, firstPipeRead) << "no pipe was read";
    EXPECT_EQ(met.failures, 0);
    EXPECT_EQ(met.calls, 1);
    return result;
}

TEST(CaptureRead, AFailedFirstReadEndsTheChildsRunAsAFailureThatNamesTheRead) {
    const ChildResult result = withTheFirstReadOfGitFailing(
        [] { return runChild({{"git"}, ChildOutput::capture, ChildErrors::discard, {}}); });
    EXPECT_EQ(result.end, ChildEnd::abnormal);
    EXPECT_EQ(result.failure.text(), "read: Input/output error");
    EXPECT_EQ(result.output, "");
}

TEST(CaptureRead, AFailedFirstReadFailsTheGitCommandInsteadOfListingNothing) {
    const Outcome<std::string> listed = withTheFirstReadOfGitFailing([] { return runGit({"branch", "-vv"}); });
    EXPECT_EQ(listed.failure.text(), "git branch -vv failed: read: Input/output error");
    EXPECT_EQ(listed.value, "");
}

}  // namespace
