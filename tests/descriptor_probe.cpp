// Started by the child-process tests in place of Git: prints the numbers
// of its open descriptors above 2, then whatever its standard input holds.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main() {
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) std::printf("%d ", fd);
    }
    std::printf("|");
    char buffer[256];
    for (ssize_t got; (got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
        std::fwrite(buffer, 1, static_cast<std::size_t>(got), stdout);
    }
    return 0;
}
