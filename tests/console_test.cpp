#include "console.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The dispositions of SIGINT and SIGTERM and the signal mask as they were,
// put back when it goes.
class SignalsAsTheyWere {
public:
    SignalsAsTheyWere() {
        ::sigaction(SIGINT, nullptr, &interrupt_);
        ::sigaction(SIGTERM, nullptr, &termination_);
        ::sigprocmask(SIG_SETMASK, nullptr, &mask_);
    }
    ~SignalsAsTheyWere() {
        ::sigaction(SIGINT, &interrupt_, nullptr);
        ::sigaction(SIGTERM, &termination_, nullptr);
        ::sigprocmask(SIG_SETMASK, &mask_, nullptr);
    }
    SignalsAsTheyWere(const SignalsAsTheyWere&) = delete;
    SignalsAsTheyWere& operator=(const SignalsAsTheyWere&) = delete;

private:
    struct sigaction interrupt_{};
    struct sigaction termination_{};
    sigset_t mask_{};
};

void (*dispositionOf(int signal))(int) {
    struct sigaction now{};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// One test: which interrupt came is the process's own, once for its life.
TEST(Interrupts, AreNotedOnceHeldKeepTheIgnoredOnesAndEndTheRunAsTheSignalWould) {
    const SignalsAsTheyWere restored;
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    holdInterrupts();
    EXPECT_EQ(dispositionOf(SIGINT), SIG_IGN);
    EXPECT_NE(dispositionOf(SIGTERM), SIG_DFL);
    EXPECT_FALSE(interrupted());
    std::raise(SIGTERM);
    EXPECT_TRUE(interrupted());

    // The signal itself ends a process that does not hold it off; one that
    // does is given the status to end with instead (the end by the signal
    // is the end-to-end tests' to see).
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &termination, nullptr);
    EXPECT_EQ(endAsInterrupted(130), 130);
    sigset_t pending;
    ::sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGTERM));
    EXPECT_EQ(dispositionOf(SIGTERM), SIG_DFL);
    // Ignored while pending, it is dropped.
    std::signal(SIGTERM, SIG_IGN);
}

}  // namespace
