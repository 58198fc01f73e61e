#include "git_access.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

// Sends one of the program's own streams into a file while it lives.
class StreamCapture {
public:
    explicit StreamCapture(int fd) : fd_(fd), saved_(::dup(fd)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "twigsweep-stream-XXXXXX").string();
        const int file = ::mkstemp(pattern.data());
        path_ = pattern;
        ::dup2(file, fd_);
        ::close(file);
    }
    ~StreamCapture() {
        restore();
        std::filesystem::remove(path_);
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::string text() {
        restore();
        std::ifstream file(path_);
        return {std::istreambuf_iterator<char>(file), {}};
    }

private:
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, fd_);
        ::close(std::exchange(saved_, -1));
    }
    int fd_;
    int saved_;
    std::filesystem::path path_;
};

// A fake Git that logs its words and environment, then answers with `body`.
void fakeGit(const ScratchFolder& folder, const std::string& body) {
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    folder.script("bin/git", "printf '%s\\n' \"$LC_ALL|$*\" >> '" + folder.absolute("log") + "'\n" + body);
}

std::string logOf(const ScratchFolder& folder) {
    std::ifstream file(folder.root() / "log");
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(RunGit, ReturnsTheOutputInPlainFormWithItsLineEnds) {
    const ScratchFolder folder;
    fakeGit(folder, "printf '  a 1a2b [o/a: gone]\\r\\n'");
    const Outcome<std::string> listed = runGit({"branch", "-vv"});
    EXPECT_FALSE(listed.failure);
    EXPECT_EQ(listed.value, "  a 1a2b [o/a: gone]\r\n");
    EXPECT_EQ(logOf(folder), "C|-c color.branch=never branch -vv\n");
}

TEST(RunGit, NamesTheCommandAndTheCauseAndDropsTheOutputOnFailure) {
    const ScratchFolder folder;
    fakeGit(folder, "echo partial; echo 'fatal: broken' >&2; exit 128");
    StreamCapture error(STDERR_FILENO);
    const Outcome<std::string> listed = runGit({"branch", "-vv"});
    EXPECT_EQ(listed.failure.text(), "git branch -vv failed: exit status 128");
    EXPECT_EQ(listed.value, "");
    EXPECT_EQ(error.text(), "fatal: broken\n");
}

TEST(InGitRepo, AnswersTrueOnlyForTheAnswerTrue) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"echo true", true},
        {"printf ' true\\r\\n'", true},
        {"echo false", false},
        {"echo True", false},
        {"echo true; exit 1", false},
        {"echo 'fatal: not a git repository' >&2; exit 128", false},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        const ScratchFolder folder;
        fakeGit(folder, body);
        StreamCapture output(STDOUT_FILENO);
        StreamCapture error(STDERR_FILENO);
        EXPECT_EQ(inGitRepo(), expected);
        EXPECT_EQ(output.text(), "");
        EXPECT_EQ(error.text(), "");
        EXPECT_EQ(logOf(folder), "C|-c color.branch=never rev-parse --is-inside-work-tree\n");
    }
}

TEST(InGitRepo, AnswersFalseWithoutGit) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    EXPECT_FALSE(inGitRepo());
}

TEST(CurrentBranch, TrimsTheNameOrPassesTheFailureOn) {
    const ScratchFolder folder;
    fakeGit(folder, "echo feature/x");
    EXPECT_EQ(currentBranch().value, "feature/x");
    fakeGit(folder, "exit 128");
    StreamCapture error(STDERR_FILENO);
    const Outcome<std::string> head = currentBranch();
    EXPECT_EQ(head.value, "");
    EXPECT_EQ(head.failure.text(), "git rev-parse --abbrev-ref HEAD failed: exit status 128");
}

TEST(FetchPrune, ReportsAGitThatCannotStart) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    EXPECT_EQ(fetchPrune().text(), "executable file \"git\" not found in the executable search path");
}

TEST(FetchPrune, LetsGitTalkToTheUserInTheUsersLanguage) {
    const ScratchFolder folder;
    fakeGit(folder, "echo 'From origin'; echo ' - [gelöscht] x' >&2; exit 1");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    StreamCapture output(STDOUT_FILENO);
    StreamCapture error(STDERR_FILENO);
    const Failure failure = fetchPrune();
    ::unsetenv("LC_ALL");
    EXPECT_EQ(output.text(), "From origin\n");
    EXPECT_EQ(error.text(), " - [gelöscht] x\n");
    EXPECT_EQ(failure.text(), "exit status 1");
    EXPECT_EQ(logOf(folder), "de_DE.UTF-8|fetch --prune\n");
}

TEST(DeleteBranch, EndsTheOptionsBeforeTheName) {
    const ScratchFolder folder;
    fakeGit(folder, "exit 0");
    EXPECT_FALSE(deleteBranch("-evil", false));
    EXPECT_FALSE(deleteBranch("done", true));
    fakeGit(folder, "exit 1");
    EXPECT_EQ(deleteBranch("unmerged", false).text(), "exit status 1");
    EXPECT_EQ(logOf(folder), "|branch -d -- -evil\n|branch -D -- done\n|branch -d -- unmerged\n");
}

}  // namespace
