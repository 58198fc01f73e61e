#include "posix_io.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// Waits until `fd` is ready for `events`; the error number of a wait that
// failed, 0 otherwise.
int awaitReady(int fd, short events) {
    pollfd polled{fd, events, 0};
    while (::poll(&polled, 1, -1) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

bool notReady(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

ReadResult readSome(int fd, std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got >= 0) return {static_cast<std::size_t>(got), 0};
        const int error = errno;
        if (error == EINTR) continue;
        if (!notReady(error)) return {0, error};
        if (const int waited = awaitReady(fd, POLLIN)) return {0, waited};
    }
}

int writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        // Taking nothing is no progress, and retrying it could go on forever.
        if (written == 0) return EIO;
        if (written > 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (!notReady(error)) return error;
        if (const int waited = awaitReady(fd, POLLOUT)) return waited;
    }
    return 0;
}
