#include "git_access.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

// Sends one of the program's streams into a file for a while. Its saved
// copy is close-on-exec, so no child of the code under test inherits it.
class Redirect {
public:
    explicit Redirect(int fd) : fd_(fd), saved_(::fcntl(fd, F_DUPFD_CLOEXEC, 10)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "twigsweep-stream-XXXXXX").string();
        const int file = ::mkstemp(pattern.data());
        path_ = pattern;
        ::dup2(file, fd_);
        ::close(file);
    }
    ~Redirect() {
        ::dup2(saved_, fd_);
        ::close(saved_);
        std::filesystem::remove(path_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    std::string text() const {
        std::ifstream file(path_);
        return {std::istreambuf_iterator<char>(file), {}};
    }

private:
    int fd_;
    int saved_;
    std::filesystem::path path_;
};

struct Streams {
    std::string output;
    std::string error;
};

// What `action` writes to standard output and error. The streams are back
// in place before any expectation is checked, so the test framework's own
// messages always reach the console.
template <typename Action>
Streams captureStreams(Action action) {
    const Redirect output(STDOUT_FILENO);
    const Redirect error(STDERR_FILENO);
    action();
    return {output.text(), error.text()};
}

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
    Outcome<std::string> listed;
    const Streams streams = captureStreams([&] { listed = runGit({"branch", "-vv"}); });
    EXPECT_EQ(listed.failure.text(), "git branch -vv failed: exit status 128");
    EXPECT_EQ(listed.value, "");
    EXPECT_EQ(streams.error, "fatal: broken\n");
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
        bool inside = !expected;
        const Streams streams = captureStreams([&] { inside = inGitRepo(); });
        EXPECT_EQ(inside, expected);
        EXPECT_EQ(streams.output, "");
        EXPECT_EQ(streams.error, "");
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
    Outcome<std::string> head;
    const Streams streams = captureStreams([&] { head = currentBranch(); });
    EXPECT_EQ(streams.error, "");
    EXPECT_EQ(head.value, "");
    EXPECT_EQ(head.failure.text(), "git rev-parse --abbrev-ref HEAD failed: exit status 128");
}

TEST(CurrentBranch, KeepsUnicodeWhiteSpaceOfTheName) {
    const ScratchFolder folder;
    fakeGit(folder, "printf '\\302\\240cur\\343\\200\\200\\n'");
    EXPECT_EQ(currentBranch().value, "\u00A0cur\u3000");
}

TEST(ConfirmGone, KeepsTheListedBranchesWhoseConfiguredUpstreamNamesNoRef) {
    const ScratchFolder folder;
    fakeGit(folder,
            "printf '%s\\n' 'refs/heads/gone refs/remotes/origin/gone' 'refs/heads/live refs/remotes/origin/live'"
            " 'refs/heads/never-pushed ' 'refs/heads/local-upstream refs/heads/deleted'"
            " 'refs/heads/to-local refs/heads/live' 'refs/remotes/origin/live ' 'refs/tags/v1 '"
            " 'refs/heads/not-listed refs/remotes/origin/not-listed'");
    const Outcome<std::vector<std::string>> confirmed =
        confirmGone({"gone", "live", "local-upstream", "missing", "never-pushed", "to-local"});
    EXPECT_FALSE(confirmed.failure);
    EXPECT_EQ(confirmed.value, (std::vector<std::string>{"gone", "local-upstream"}));
    EXPECT_EQ(logOf(folder), "C|-c color.branch=never for-each-ref --format=%(refname) %(upstream)\n");
}

TEST(ConfirmGone, ReadsCarriageReturnLineEndsTheSame) {
    const ScratchFolder folder;
    fakeGit(folder, "printf 'refs/heads/gone refs/remotes/origin/gone\\r\\nrefs/heads/main \\r\\n'"
                    "'refs/heads/local refs/heads/main\\r\\nrefs/heads/live refs/remotes/origin/live\\r\\n'"
                    "'refs/remotes/origin/live\\r\\n'");
    EXPECT_EQ(confirmGone({"gone", "live", "local", "main"}).value, (std::vector<std::string>{"gone"}));
}

TEST(ConfirmGone, NamesTheCommandWhenGitFails) {
    const ScratchFolder folder;
    fakeGit(folder, "echo 'refs/heads/gone refs/remotes/origin/gone'; echo 'fatal: no refs' >&2; exit 128");
    Outcome<std::vector<std::string>> confirmed;
    const Streams streams = captureStreams([&] { confirmed = confirmGone({"gone"}); });
    EXPECT_EQ(streams.error, "fatal: no refs\n");
    EXPECT_EQ(confirmed.failure.text(), "git for-each-ref --format=%(refname) %(upstream) failed: exit status 128");
    EXPECT_TRUE(confirmed.value.empty());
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
    Failure failure;
    const Streams streams = captureStreams([&] { failure = fetchPrune(); });
    ::unsetenv("LC_ALL");
    EXPECT_EQ(streams.output, "From origin\n");
    EXPECT_EQ(streams.error, " - [gelöscht] x\n");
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
