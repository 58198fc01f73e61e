// The set-up calls of posix_spawn fail only when the C library cannot get
// memory for its own records, which no fault from outside reaches on its
// own. This file stands in for them in the test program (a definition
// here wins over the C library's) and hands each call to the real one
// unless the test names it as the one to fail.

#include "child_process.h"
#include "git_access.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <spawn.h>
#include <string_view>

namespace {

std::string_view failingCall;

// The C library's own function `name`, of the type of `self`.
template <typename Function>
Function* real(const char* name, Function*) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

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
    for (const auto& [call, reason] : cases) {
        SCOPED_TRACE(call);
        const ScratchFolder folder;
        folder.setSearchPath(folder.absolute("bin"));
        folder.markingScript("bin/child", "ran");
        failingCall = call;
        const ChildResult result = runChild({{"child"}, ChildOutput::capture, ChildErrors::discard, {}});
        failingCall = {};
        EXPECT_EQ(result.end, ChildEnd::notPrepared);
        EXPECT_EQ(result.failure.text(), std::string(call) + ": " + reason);
        EXPECT_FALSE(folder.exists("ran"));
    }
}

TEST(SpawnSetUp, AStartTheProgramCouldNotPrepareIsNotCalledAMissingGit) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    folder.markingScript("bin/git", "ran");
    failingCall = "posix_spawnattr_init";
    const WorkTreeCheck check = GitProcesses().inWorkTree();
    failingCall = {};
    EXPECT_EQ(check.place, WorkTreePlace::unanswered);
    EXPECT_EQ(check.failure.text(), "git rev-parse --is-inside-work-tree failed: posix_spawnattr_init: Cannot allocate memory");
    EXPECT_FALSE(folder.exists("ran"));
}

}  // namespace
