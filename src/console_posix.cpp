#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "console.h"

namespace {

int descriptorOf(Stream stream) {
    return stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
}

// Whether a read or write failed only because its stream was not ready:
// some terminals, editors' consoles and Node.js parents hand over
// non-blocking streams, which say so instead of waiting.
bool notReady(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits, as Git does, until `fd` is ready for `events`. The stream's mode
// is left alone: whoever handed it over shares it.
Failure awaitReady(int fd, short events) {
    pollfd polled{fd, events, 0};
    while (::poll(&polled, 1, -1) < 0) {
        if (errno != EINTR) return Failure::because(std::strerror(errno));
    }
    return {};
}

}  // namespace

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
    // A pipe or terminal may take less than everything at once; the rest
    // follows at once, before anything else can be written.
    while (!text.empty()) {
        const ssize_t written = ::write(descriptorOf(stream), text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EPIPE) return {};
        if (written < 0 && notReady(errno)) {
            if (Failure waited = awaitReady(descriptorOf(stream), POLLOUT)) return waited;
            continue;
        }
        if (written < 0) return Failure::because(std::strerror(errno));
        if (written == 0) return Failure::because(std::strerror(EIO));
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Outcome<std::size_t> readInput(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got >= 0) return succeed(static_cast<std::size_t>(got));
        if (notReady(errno)) {
            if (Failure waited = awaitReady(STDIN_FILENO, POLLIN)) return fail<std::size_t>(waited);
            continue;
        }
        if (errno != EINTR) return fail<std::size_t>(Failure::because(std::strerror(errno)));
    }
}
