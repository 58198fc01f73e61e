#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "console.h"
#include "posix_io.h"

void prepareConsole() {
    // Without this a closed pipe behind standard output (`twigsweep | head`)
    // would kill the run in the middle; writes report EPIPE instead, which
    // the program ignores. Child processes get the default back when they
    // start.
    std::signal(SIGPIPE, SIG_IGN);
    // Opened in order, each lands on the lowest free number: the gap.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", O_RDWR);
    }
}

Failure write(Stream stream, std::string_view text) {
    const int error = writeAll(stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO, text);
    // A reader that went away wanted no more.
    if (error == 0 || error == EPIPE) return {};
    return Failure::because(std::strerror(error));
}

Outcome<std::size_t> readInput(std::span<char> buffer) {
    const ReadResult got = readSome(STDIN_FILENO, buffer);
    if (got.error != 0) return fail<std::size_t>(Failure::because(std::strerror(got.error)));
    return succeed(got.bytes);
}
