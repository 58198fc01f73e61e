#pragma once

#include <fcntl.h>
#include <unistd.h>

// Puts `replacement` in the place of the process's own descriptor `fd`
// (standard input, say) for as long as it lives, then gives `fd` back what
// it held. The saved copy is close-on-exec, so no child of the code under
// test inherits it.
class SwappedDescriptor {
public:
    SwappedDescriptor(int fd, int replacement) : fd_(fd), saved_(::fcntl(fd, F_DUPFD_CLOEXEC, 10)) {
        ::dup2(replacement, fd_);
    }
    ~SwappedDescriptor() {
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    SwappedDescriptor(const SwappedDescriptor&) = delete;
    SwappedDescriptor& operator=(const SwappedDescriptor&) = delete;

private:
    int fd_;
    int saved_;
};
