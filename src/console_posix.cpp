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

namespace {

// The interrupt that came, 0 until one does: all a signal handler may set.
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void noteInterrupt(int signal) {
    caughtSignal = signal;
}

}  // namespace

void holdInterrupts() {
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction given{};
        // A `nohup`, or a shell's background job, ignores them for Git as
        // well; a caught signal is the default again in Git.
        if (::sigaction(signal, nullptr, &given) != 0 || given.sa_handler == SIG_IGN) continue;
        struct sigaction noting{};
        noting.sa_handler = noteInterrupt;
        sigemptyset(&noting.sa_mask);
        ::sigaction(signal, &noting, nullptr);
    }
}

bool interrupted() {
    return caughtSignal != 0;
}

int endAsInterrupted(int otherwise) {
    const int signal = caughtSignal;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Held off by a mask the program was started with.
    return otherwise;
}

Failure write(Stream stream, std::string_view text) {
    const int error = writeAll(stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO, text);
    // A reader that went away wanted no more.
    if (error == 0 || error == EPIPE) return {};
    return Failure::because(std::strerror(error));
}

std::vector<std::string> programArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

Outcome<std::size_t> readInput(std::span<char> buffer) {
    const ReadResult got = readSome(STDIN_FILENO, buffer);
    if (got.error != 0) return fail<std::size_t>(Failure::because(std::strerror(got.error)));
    return succeed(got.bytes);
}
