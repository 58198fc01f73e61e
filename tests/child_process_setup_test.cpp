// The set-up calls of posix_spawn fail only when the C library cannot get
// memory for its own records, which no fault from outside reaches on its
// own, and a wait or a poll fails only when a signal or another reaper
// comes between at the right moment, or memory runs out. This file stands
// in for those calls.

#include "c_library.h"
#include "child_process.h"
#include "git_access.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <tuple>

namespace {

std::string_view failingCall;

// The next `waitFailures` waits fail with `waitError`.
int waitError = 0;
// Counts down to zero, after which waits are real again. A test sets the error and this count just
// before the run it disturbs.
int waitFailures = 0;

// The same for polls.
int pollError = 0;
int pollFailures = 0;

}  // namespace

extern "C" {

int posix_spawn_file_actions_init(posix_spawn_file_actions_t* actions) {
    if (failingCall == __func__) return ENOMEM;
    return real(__func__, &posix_spawn_file_actions_init)(actions);
}

int posix_spawn_file_actions_addopen(posix_spawn_file_actions_t* actions, int fd, const char* path, int flags,
                                     mode_t mode) {
    if (failingCall == __func__) return ENOMEM;
    return real(__func__, &posix_spawn_file_actions_addopen)(actions, fd, path, flags, mode);
}

int posix_spawn_file_actions_adddup2(posix_spawn_file_actions_t* actions, int fd, int newFd) {
    if (failingCall == __func__) return ENOMEM;
    return real(__func__, &posix_spawn_file_actions_adddup2)(actions, fd, newFd);
}

int posix_spawnattr_init(posix_spawnattr_t* attributes) {
    if (failingCall == __func__) return ENOMEM;
    return real(__func__, &posix_spawnattr_init)(attributes);
}

int posix_spawnattr_setsigdefault(posix_spawnattr_t* attributes, const sigset_t* signals) {
    if (failingCall == __func__) return EINVAL;
    return real(__func__, &posix_spawnattr_setsigdefault)(attributes, signals);
}

int posix_spawnattr_setflags(posix_spawnattr_t* attributes, short flags) {
    if (failingCall == __func__) return EINVAL;
    return real(__func__, &posix_spawnattr_setflags)(attributes, flags);
}

// Fails as the real call does, with -1 and the reason in errno. The real wait is not made, so a
// child that has ended stays unreaped until a later wait takes it.
pid_t waitpid(pid_t pid, int* status, int options) {
    if (waitFailures > 0) {
        --waitFailures;
        errno = waitError;
        return -1;
    }
    return real(__func__, &waitpid)(pid, status, options);
}

int poll(pollfd* polled, nfds_t count, int timeout) {
    if (pollFailures > 0) {
        --pollFailures;
        errno = pollError;
        return -1;
    }
    return real(__func__, &poll)(polled, count, timeout);
}

}  // extern "C"

namespace {

TEST(SpawnSetUp, AFailedStepIsNamedAndNoChildStarts) {
    const std::vector<std::pair<std::string_view, std::string>> cases = {
        {"posix_spawn_file_actions_init", "Cannot allocate memory"},
        {"posix_spawn_file_actions_addopen", "Cannot allocate memory"},
        {"posix_spawn_file_actions_adddup2", "Cannot allocate memory"},
        {"posix_spawnattr_init", "Cannot allocate memory"},
        {"posix_spawnattr_setsigdefault", "Invalid argument"},
        {"posix_spawnattr_setflags", "Invalid argument"},
    };
    // Each round makes one call fail and lets the others through, so the failure's text must name
    // that very call. The file "ran" would show that the child had started after all.
    for (const auto& [call, reason] : cases) {
        SCOPED_TRACE(call);
        const ScratchFolder folder;
        folder.setSearchPath(folder.absolute("bin"));
        folder.markingScript("bin/child", "ran");
        failingCall = call;
        const ChildResult result = runChild({{"child"}, ChildOutput::capture, ChildErrors::discard, {}});
        // Cleared before the checks, so that no later start in this process fails by it.
        failingCall = {};
        EXPECT_EQ(result.end, ChildEnd::notPrepared);
        EXPECT_EQ(result.failure.text(), std::string(call) + ": " + reason);
        EXPECT_FALSE(folder.exists("ran"));
    }
}

// A git is on the search path here, and only the preparation of its start fails. The answer must
// therefore be "unanswered" with the failed call as its reason, and the git must not have run.
TEST(SpawnSetUp, AStartTheProgramCouldNotPrepareIsNotCalledAMissingGit) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    folder.markingScript("bin/git", "ran");
    failingCall = "posix_spawnattr_init";
    const WorkTreeCheck check = GitProcesses().inWorkTree();
    failingCall = {};
    EXPECT_EQ(check.place, WorkTreePlace::unanswered);
    EXPECT_EQ(check.failure.text(), "git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: posix_spawnattr_init: Cannot allocate memory");
    EXPECT_FALSE(folder.exists("ran"));
}

// Reaps the children whose wait the stand-in failed.
void reapAll() {
    int status = 0;
    while (real("waitpid", &waitpid)(-1, &status, 0) > 0) {
    }
}

TEST(ChildWait, RetriesAnInterruptedWaitAndTakesAFailedOneForALostEnd) {
    // With EINTR three waits fail and the fourth, a real one, sees the child exit. With ECHILD a
    // single failure must be final: a second try would reach the real call and report an exit
    // instead of a lost end.
    const std::vector<std::tuple<int, int, ChildEnd, std::string>> cases = {
        {EINTR, 3, ChildEnd::exited, ""},
        {ECHILD, 1, ChildEnd::lost, "waitpid: No child processes"},
    };
    for (const auto& [error, failures, end, failure] : cases) {
        SCOPED_TRACE(failure);
        const ScratchFolder folder;
        folder.setSearchPath(folder.absolute("bin"));
        folder.script("bin/child", "echo out");
        waitError = error;
        waitFailures = failures;
        const ChildResult result = runChild({{"child"}, ChildOutput::capture, ChildErrors::discard, {}});
        // Zero shows that the run met every planned failure; the reset below keeps leftovers from
        // the next round if it did not.
        EXPECT_EQ(waitFailures, 0);
        waitFailures = 0;
        reapAll();
        EXPECT_EQ(result.end, end);
        EXPECT_EQ(result.failure.text(), failure);
        // Holds in both cases: what the child wrote is kept even when its end is lost.
        EXPECT_EQ(result.output, "out\n");
    }
}

TEST(ChildInput, RetriesAnInterruptedPollAndTakesAFailedOneForAFailedRun) {
    // Three interrupted polls are followed by a real one, and the input arrives whole. ENOMEM
    // fails the first poll, before any input is written, so the copy stays empty and the run
    // counts as abnormal although the child itself ended well.
    const std::vector<std::tuple<int, int, ChildEnd, std::string, std::string>> cases = {
        {EINTR, 3, ChildEnd::exited, "", "given\n"},
        // Nothing was written: the child saw an empty input and ended well.
        {ENOMEM, 1, ChildEnd::abnormal, "poll: Cannot allocate memory", ""},
    };
    for (const auto& [error, failures, end, failure, copied] : cases) {
        SCOPED_TRACE(failure);
        const ScratchFolder folder;
        // The system folders are needed for `cat`; the scripts of the other tests use only what
        // the shell has built in.
        folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
        // It writes nothing to its output, so that it never dies of a
        // closed pipe, and its own end cannot say more than the poll's.
        folder.script("bin/child", "cat >copy");
        pollError = error;
        pollFailures = failures;
        const ChildResult result = runChild({{"child"}, ChildOutput::capture, ChildErrors::discard, {}, "given\n"});
        EXPECT_EQ(pollFailures, 0);
        pollFailures = 0;
        EXPECT_EQ(result.end, end);
        EXPECT_EQ(result.failure.text(), failure);
        std::ifstream copy(folder.root() / "copy", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), copied);
    }
}

TEST(ChildWait, ADeletionWhoseEndIsLostSaysSo) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    folder.script("bin/git", "exit 0");
    waitError = ECHILD;
    waitFailures = 1;
    const BranchDeletion deletion = GitProcesses().deleteBranch("x", false);
    waitFailures = 0;
    reapAll();
    EXPECT_TRUE(deletion.lost);
    EXPECT_FALSE(deletion.refused);
    EXPECT_EQ(deletion.unexplained.text(), "git branch -d -- x: waitpid: No child processes");
}

}  // namespace
