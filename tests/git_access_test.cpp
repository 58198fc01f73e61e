/*
 * Checks the functions that run Git by putting a shell script named `git` first on the search path
 * and comparing what they return with what the script printed and how it ended. Redirect points
 * standard output or error at a temporary file, and captureStreams uses two of them to show what
 * reaches the user's own streams. The later tests are mostly tables: a row holds a script and its
 * expected results, and runs in a scratch folder of its own. Several scripts log their calls to a
 * file named by a relative path, so the scratch folder has to be the current one while they run.
 */
#include "git_access.h"
#include "child_process.h"
#include "ref_listing.h"
#include "descriptor_probe_path.h"
#include "scratch_folder.h"
#include "swapped_descriptor.h"
#include "text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>

namespace {

using namespace std::string_literals;

// A new empty file in the temporary folder, open for writing.
struct TemporaryFile {
    TemporaryFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "twigsweep-stream-XXXXXX").string();
        // mkstemp writes the chosen name over the X's in place, so it needs a buffer it can
        // change, and the path can be taken from that buffer only afterwards.
        descriptor = ::mkstemp(pattern.data());
        path = pattern;
    }
    std::filesystem::path path;
    // Nothing here closes the descriptor or removes the file; that is left to the holder, as
    // Redirect does.
    int descriptor;
};

// Sends one of the program's streams into a file for a while.
class Redirect {
public:
    // The swap uses the descriptor first and the body closes it afterwards: by then the stream's
    // own number leads to the file, and the extra descriptor is no longer needed.
    explicit Redirect(int fd) : swapped_(fd, file_.descriptor) { ::close(file_.descriptor); }
    // The body runs before the members are destroyed, so the file loses its name while the stream
    // still writes to it. POSIX allows that; the stream is put back just after, when swapped_
    // goes.
    ~Redirect() { std::filesystem::remove(file_.path); }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    // Reads through the path with a stream of its own, so it can be called while the redirection
    // is in force and does not move the writer's position. It sees only what has reached the
    // descriptor, not text still held in a stdio buffer of this process.
    std::string text() const {
        std::ifstream file(file_.path);
        return {std::istreambuf_iterator<char>(file), {}};
    }

private:
    // Has to stay declared before swapped_: members are initialised in this order, and swapped_ is
    // built from this file's descriptor.
    TemporaryFile file_;
    SwappedDescriptor swapped_;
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
    // Both texts are read before the two locals are destroyed, while their files still have names.
    // The streams are put back as the function returns.
    return {output.text(), error.text()};
}

// A fake Git that answers with `body`.
void fakeGit(const ScratchFolder& folder, const std::string& body) {
    // The scratch folder comes first, so its `git` hides an installed one. The system folders stay
    // behind it because the scripts call tools such as cat, tr and grep.
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    folder.script("bin/git", body);
}

TEST(RunGit, ReturnsTheOutputWithItsLineEnds) {
    const ScratchFolder folder;
    // The doubled backslashes reach the script as `\r\n`, which its printf turns into the two
    // bytes. Both must come back, along with the leading blanks.
    fakeGit(folder, "printf '  a 1a2b [o/a: gone]\\r\\n'");
    const Outcome<std::string> listed = runGit({"branch", "-vv"});
    EXPECT_FALSE(listed.failure);
    EXPECT_EQ(listed.value, "  a 1a2b [o/a: gone]\r\n");
}

TEST(RunGit, AsksForGitsPlainUntranslatedForm) {
    const ScratchFolder folder;
    // What Git reads: the first LC_ALL of the block it was given.
    fakeGit(folder, "printf '%s|%s\\n' \"$(tr '\\0' '\\n' < /proc/$$/environ | grep '^LC_ALL=' | tr '\\n' ' ')\" "
                    "\"$(echo \"$@\" | grep -o 'color.branch=never')\"");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The variable is removed straight after the call and before the check, so the German locale
    // does not stay set for later tests in this process.
    const Outcome<std::string> listed = runGit({"branch", "-vv"});
    ::unsetenv("LC_ALL");
    // The blank before the bar is the line end of grep's single match, changed by tr. A second
    // LC_ALL in the environment block would show up as another word before the bar.
    EXPECT_EQ(listed.value, "LC_ALL=C |color.branch=never\n");
}

TEST(RunGit, FailsOnOutputThatEndsInsideALineWhateverGitsStatus) {
    const ScratchFolder folder;
    // The script ends with status 0 and its first line is whole, but the second is cut off. The
    // result is a failure with an empty value: the whole first line is not handed over either.
    fakeGit(folder, "printf '  a 1a2b [o/a: gone]\\n  b 1a2b [o/b: go'");
    const Outcome<std::string> listed = runGit({"branch", "-vv"});
    EXPECT_EQ(listed.failure.text(), "git branch -vv failed: its output ends inside a line");
    EXPECT_EQ(listed.value, "");
}

TEST(RunGit, NamesTheCommandAndTheCauseAndDropsTheOutputOnFailure) {
    const ScratchFolder folder;
    // "partial" is a complete line, so the failure comes from the status alone. Git's own message
    // must still reach the program's standard error.
    fakeGit(folder, "echo partial; echo 'fatal: broken' >&2; exit 128");
    Outcome<std::string> listed;
    const Streams streams = captureStreams([&] { listed = runGit({"branch", "-vv"}); });
    EXPECT_EQ(listed.failure.text(), "git branch -vv failed: exit status 128");
    EXPECT_EQ(listed.value, "");
    EXPECT_EQ(streams.error, "fatal: broken\n");
}

// gitSaid is filled only where Git ended with a nonzero status and gave a reason other than there
// being no repository. The other unanswered rows, a cut-off line and a death by signal, carry a
// failure but no text from Git.
struct WorkTreeCase {
    std::string git;  // what the stand-in Git does
    WorkTreePlace place;
    std::string gitSaid;  // what the caller is given to show
    std::string failure;
    std::size_t runs;  // how many times Git was started
};

TEST(InWorkTree, AnswersFromGitsOutputAndAsksForItsReasonOnlyWhenItRefuses) {
    const std::string killed = "killed by signal " + std::to_string(SIGKILL) + " (" + ::strsignal(SIGKILL) + ")";
    // The blank line and the tab check that Git's words are kept whole. The script prints them
    // from a here-document with a quoted end word, so the shell expands nothing in them.
    const std::string dubious =
        "fatal: detected dubious ownership in repository at '/srv/x'\n"
        "To add an exception for this directory, call:\n\n\tgit config --global --add safe.directory /srv/x\n";
    // Begins like Git's message for a folder outside any repository, but goes on with a path. That
    // must give unanswered, not outside, so matching the opening words alone would be too little.
    const std::string moved = "fatal: not a git repository: /srv/repo/.git/worktrees/w\n";
    const std::string failed = "git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: ";
    // With status 0, one run is enough: `true` with blanks or a carriage return around it is
    // inside, and another whole line, or none, is outside. A nonzero exit status leads to a second
    // run for the reason, and the first run's output no longer counts. A signal or a cut-off line
    // is unanswered after one run.
    const std::vector<WorkTreeCase> cases = {
        {"echo true", WorkTreePlace::inside, "", "", 1},
        {"printf ' true\\r\\n'", WorkTreePlace::inside, "", "", 1},
        {"echo 'warning: ignoring broken ref' >&2; echo true", WorkTreePlace::inside, "", "", 1},
        {"echo true; echo 'trace: done' >&2", WorkTreePlace::inside, "", "", 1},
        {"echo false", WorkTreePlace::outside, "", "", 1},
        {"echo True", WorkTreePlace::outside, "", "", 1},
        {"echo true >&2", WorkTreePlace::outside, "", "", 1},
        {"echo 'fatal: not a git repository (or any of the parent directories): .git' >&2; exit 128",
         WorkTreePlace::outside, "", "", 2},
        // A refusal with nothing said is no repository, whatever Git
        // printed as its answer.
        {"echo true; exit 1", WorkTreePlace::outside, "", "", 2},
        {"exit 128", WorkTreePlace::outside, "", "", 2},
        {"echo \"" + moved.substr(0, moved.size() - 1) + "\" >&2; exit 128", WorkTreePlace::unanswered, moved,
         failed + "exit status 128", 2},
        {"cat >&2 <<'END'\n" + dubious + "END\nexit 128", WorkTreePlace::unanswered, dubious,
         failed + "exit status 128", 2},
        {"echo true; echo 'fatal: bad config' >&2; exit 128", WorkTreePlace::unanswered, "fatal: bad config\n",
         failed + "exit status 128", 2},
        {"printf tru", WorkTreePlace::unanswered, "", failed + "its output ends inside a line", 1},
        {"echo 'fatal: not a git repository' >&2; kill -KILL $$", WorkTreePlace::unanswered, "", failed + killed, 1},
    };
    for (const WorkTreeCase& c : cases) {
        SCOPED_TRACE(c.git);
        const ScratchFolder folder;
        // Each start of the script adds the four bytes "run\n" to the log before it answers, so
        // two starts leave 8 bytes.
        fakeGit(folder, "echo run >> runs\n" + c.git);
        WorkTreeCheck check;
        const Streams streams = captureStreams([&] { check = GitProcesses().inWorkTree(); });
        EXPECT_EQ(check.place, c.place);
        EXPECT_EQ(check.gitSaid, c.gitSaid);
        EXPECT_EQ(check.failure.text(), c.failure);
        // Nothing may leak to the user, even from scripts that write to standard error: a reason
        // worth showing comes back in gitSaid, and the caller decides what to do with it.
        EXPECT_EQ(streams.output, "");
        EXPECT_EQ(streams.error, "");
        std::ifstream runs(folder.absolute("runs"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(runs), {}).size(), c.runs * 4);
    }
}

TEST(InWorkTree, NamesAGitThatCannotBeFound) {
    const ScratchFolder folder;
    // The system folders are left out on purpose here: with them on the path, an installed Git
    // could be found and the test would not see the failure.
    folder.setSearchPath(folder.absolute("bin"));
    const WorkTreeCheck missing = GitProcesses().inWorkTree();
    EXPECT_EQ(missing.place, WorkTreePlace::noGit);
    EXPECT_EQ(missing.failure.text(), "executable file \"git\" not found in the executable search path");
}

TEST(InWorkTree, NamesAGitThatCannotBeStarted) {
    if (std::string_view(descriptorProbePath).empty()) {
        GTEST_SKIP() << "an emulator starts the program itself, and can tell a failed start only as exit status 127";
    }
    const ScratchFolder folder;
    // The script below is created only to get an executable file; truncating it keeps that mode.
    // Its literal is in two pieces because E is a hexadecimal digit and would otherwise be read as
    // part of the `\x7f` escape.
    folder.setSearchPath(folder.absolute("bin"));
    // Executable, but no program the system can start.
    std::ofstream(folder.script("bin/git", ""), std::ios::trunc) << "\x7f" "ELF garbage";
    // The temporary stream above closed the file at the end of its statement. Were it still open
    // for writing, the system could refuse the start as a busy file instead of a bad format.
    const WorkTreeCheck unstartable = GitProcesses().inWorkTree();
    EXPECT_EQ(unstartable.place, WorkTreePlace::noGit);
    EXPECT_EQ(unstartable.failure.text(), folder.absolute("bin/git") + ": Exec format error");
}

TEST(CurrentBranch, NamesTheBranchOfHeadsFullName) {
    // Only the leading `refs/heads/` comes off, so slashes inside the name stay. In the last row
    // the line end is dropped, but the no-break space and the ideographic space, written as octal
    // bytes for printf, belong to the name and must survive.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"echo refs/heads/feature/x", "feature/x"},
        {"echo refs/heads/HEAD", "HEAD"},
        {"printf 'refs/heads/\\302\\240cur\\343\\200\\200\\r\\n'", "\u00A0cur\u3000"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        const ScratchFolder folder;
        fakeGit(folder, body);
        const Outcome<std::string> head = GitProcesses().currentBranch();
        EXPECT_FALSE(head.failure);
        EXPECT_EQ(head.value, expected);
    }
}

TEST(CurrentBranch, IsEmptyWhenNoBranchIsCheckedOut) {
    // A detached HEAD, and a HEAD set by hand to a ref that is no branch.
    for (const std::string body : {"exit 1", "echo refs/remotes/origin/x"}) {
        SCOPED_TRACE(body);
        const ScratchFolder folder;
        fakeGit(folder, body);
        const Outcome<std::string> head = GitProcesses().currentBranch();
        EXPECT_FALSE(head.failure) << head.failure.text();
        EXPECT_EQ(head.value, "");
    }
}

TEST(CurrentBranch, FailsWhenGitCannotTell) {
    const std::string failed = "git symbolic-ref --quiet HEAD failed: ";
    // Status 1 with no output means that no branch is checked out, as the test above shows; the
    // same status after a printed name is a failure. In the third row a cut-off `refs/heads/ma`
    // must not pass for a branch called "ma".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"echo 'fatal: not a git repository' >&2; exit 128", failed + "exit status 128"},
        {"echo refs/heads/main; exit 1", failed + "exit status 1"},
        {"printf refs/heads/ma", failed + "its output ends inside a line"},
        {"kill -TERM $$", failed + "killed by signal " + std::to_string(SIGTERM) + " (" + ::strsignal(SIGTERM) + ")"},
    };
    for (const auto& [body, failure] : cases) {
        SCOPED_TRACE(body);
        const ScratchFolder folder;
        fakeGit(folder, body);
        EXPECT_EQ(GitProcesses().currentBranch().failure.text(), failure);
    }
}

TEST(ConfirmGone, NamesTheCommandWhenGitFails) {
    const ScratchFolder folder;
    // The record is complete and would confirm the branch, but the status still empties the
    // result. In these printf texts the character after `\0` must not be an octal digit, or printf
    // would take it as part of the escape.
    fakeGit(folder, "printf 'refs/heads/gone\\0refs/remotes/o/gone\\0c0ffee\\0\\0\\0 \\0\\n'; echo 'fatal: no refs' >&2; exit 128");
    Outcome<std::vector<GoneBranch>> confirmed;
    const Streams streams = captureStreams([&] { confirmed = GitProcesses().confirmGone({"gone"}); });
    EXPECT_EQ(streams.error, "fatal: no refs\n");
    EXPECT_EQ(confirmed.failure.text(), "git for-each-ref --format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00 failed: exit status 128");
    EXPECT_TRUE(confirmed.value.empty());
}

TEST(ConfirmGone, NamesTheCommandWhenItsListingDoesNotParse) {
    const ScratchFolder folder;
    // The text ends with a line end, so it is not cut off inside a line; the record itself is
    // short. Of the six fields, each closed by a zero byte, only the first is closed.
    fakeGit(folder, "printf 'refs/heads/gone\\0refs/remotes/o/gone\\n'");
    EXPECT_EQ(GitProcesses().confirmGone({"gone"}).failure.text(),
              "git for-each-ref --format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00 failed: its output ends inside a record");
}

TEST(ConfirmGone, AsksGitOnceWithTheSameWordsHoweverManyBranchesAreListed) {
    const ScratchFolder folder;
    // It logs its words and answers from the file "refs".
    fakeGit(folder, "echo \"$*\" >> calls; cat refs");
    std::vector<std::string> listed;
    std::string refs;
    for (int i = 0; i < 50000; ++i) {
        listed.push_back("old/" + std::to_string(i));
        // The s suffix is needed: without it the literal would be taken as a C string and end at
        // its first zero byte.
        refs += "refs/heads/" + listed.back() + '\0' + "refs/remotes/origin/" + listed.back() + '\0' + "c0ffee\0\0\0 \0\n"s;
    }
    // Unlike the others, main is marked as checked out and has its upstream in this same listing.
    // It is asked for too and must be left out: 50001 names go in, 50000 come back.
    refs += "refs/heads/main\0refs/remotes/origin/main\0c0ffee\0\0/w\0*\0\nrefs/remotes/origin/main\0\0c0ffee\0\0\0 \0\n"s;
    std::ofstream(folder.absolute("refs"), std::ios::binary) << refs;
    std::vector<std::string> asked = listed;
    asked.push_back("main");
    const Outcome<std::vector<GoneBranch>> confirmed = GitProcesses().confirmGone(asked);
    ASSERT_FALSE(confirmed.failure);
    // An assertion that stops the test, because back() on an empty vector below would be
    // undefined.
    ASSERT_EQ(confirmed.value.size(), listed.size());
    EXPECT_EQ(confirmed.value.back().name, listed.back());
    EXPECT_EQ(confirmed.value.back().tip, "c0ffee");
    std::ifstream log(folder.absolute("calls"));
    const std::string calls{std::istreambuf_iterator<char>(log), {}};
    // The log holds one line for each start, so comparing it whole proves both that Git ran once
    // and that none of the 50000 names was among its words.
    EXPECT_EQ(calls, "-c color.branch=never for-each-ref --format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00\n");
}

TEST(FetchPrune, ReportsAGitThatCannotStart) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    EXPECT_EQ(GitProcesses().fetchPrune().text(), "executable file \"git\" not found in the executable search path");
}

TEST(FetchPrune, LetsGitTalkToTheUserInTheUsersLanguage) {
    const ScratchFolder folder;
    // The script prints the LC_ALL it was given. Unlike runGit, which sets it to C, fetchPrune
    // must leave the user's value alone and let both streams through.
    fakeGit(folder, "echo \"From origin ($LC_ALL)\"; echo ' - [gelöscht] x' >&2; exit 1");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    Failure failure;
    const Streams streams = captureStreams([&] { failure = GitProcesses().fetchPrune(); });
    ::unsetenv("LC_ALL");
    EXPECT_EQ(streams.output, "From origin (de_DE.UTF-8)\n");
    EXPECT_EQ(streams.error, " - [gelöscht] x\n");
    // Only the bare cause is returned, without the name of the command that the failures of runGit
    // carry.
    EXPECT_EQ(failure.text(), "exit status 1");
}

struct DeletionCase {
    std::string git;  // what the stand-in Git does
    bool refused;
    std::string unexplained;  // what the program must say about it
};

TEST(DeleteBranch, TellsHowGitEndedAndExplainsOnlyAGitThatDidNotRunToItsEnd) {
    const std::string killed = "killed by signal " + std::to_string(SIGTERM) + " (" + ::strsignal(SIGTERM) + ")";
    // Status 1 is a refusal that Git has explained itself, so nothing is added. SIGTERM is no
    // refusal and needs words from the program. SIGPIPE gives the same two answers as a deletion
    // that went well.
    const std::vector<DeletionCase> cases = {
        {"exit 0", false, ""},
        {"echo 'error: not merged' >&2; exit 1", true, ""},
        {"kill -TERM $$", false, "git branch -d -- x: " + killed},
        {"kill -PIPE $$", false, ""},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.git);
        const ScratchFolder folder;
        fakeGit(folder, c.git);
        // The last argument picks the option, as the expected texts show: false gives `-d`, and
        // true, in the next test, gives `-D`. The `--` keeps a name that begins with a dash from
        // being read as an option.
        const BranchDeletion deletion = GitProcesses().deleteBranch("x", false);
        EXPECT_EQ(deletion.refused, c.refused);
        EXPECT_EQ(deletion.unexplained.text(), c.unexplained);
    }
}

TEST(DeleteBranch, ExplainsAGitThatCannotStart) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    const BranchDeletion deletion = GitProcesses().deleteBranch("x", true);
    // A Git that never started has refused nothing, so unexplained is the only sign here that the
    // deletion did not happen.
    EXPECT_FALSE(deletion.refused);
    EXPECT_EQ(deletion.unexplained.text(),
              "git branch -D -- x: executable file \"git\" not found in the executable search path");
}

struct TipsCase {
    std::string git;  // what the stand-in Git does
    // name:tip:short:leadsTo:liveUpstream:branch@worktree of the branches found
    std::vector<std::string> found;
    std::string failure;
};

TEST(TipsNow, AsksGitOnceForEveryRefAndFailsWhereItCannotTell) {
    const std::string asked = "git for-each-ref --format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00%(upstream)%00 failed: ";
    // In the first row "x" is not found, since `x/below` is another ref. "-d" is a symbolic ref to
    // b, so it is reported with b's worktree, `b@/w`, while its own upstream is missing from the
    // listing and stays empty. An empty listing with status 0 is no failure: the branches are just
    // not there.
    const std::vector<TipsCase> cases = {
        // An upstream that is among the refs is live; one that is not, or
        // that only a branch's name matches, is not.
        {"printf 'refs/heads/x/below\\0c1\\0c\\0\\0\\0\\0\\nrefs/heads/b\\0b2\\0b\\0\\0/w\\0refs/remotes/o/b\\0\\r\\n"
         "refs/heads/-d\\0d3\\0d\\0refs/heads/b\\0\\0refs/remotes/o/gone\\0\\nrefs/remotes/o/b\\0b2\\0b\\0\\0\\0\\0\\n'",
         {"b:b2:b::refs/remotes/o/b:b@/w", "-d:d3:d:refs/heads/b::b@/w"}, ""},
        {"true", {}, ""},
        {"printf 'refs/heads/b\\0b2\\0b\\0\\0\\0\\0\\nrefs/heads/-'", {}, asked + "its output ends inside a line"},
        {"printf 'refs/heads/b\\0b2\\0\\0\\0\\0\\0\\n'", {}, asked + "its output holds a malformed record at byte 0"},
        {"echo; exit 128", {}, asked + "exit status 128"},
    };
    for (const TipsCase& c : cases) {
        SCOPED_TRACE(c.git);
        const ScratchFolder folder;
        fakeGit(folder, "echo \"$*\" >> calls\n" + c.git);
        // "-d" goes in with an empty third value and still comes back leading to `refs/heads/b`,
        // so that part of the answer is taken from the listing and not from the caller.
        const Outcome<std::vector<BranchTip>> tips =
            GitProcesses().tipsNow({{"x", "c1", ""}, {"b", "b2", ""}, {"-d", "d3", ""}});
        std::vector<std::string> found;
        for (const BranchTip& tip : tips.value) {
            // An empty part leaves two colons side by side: `b:b2:b::refs/remotes/o/b:b@/w` is a
            // branch that leads to no other ref.
            found.push_back(tip.name + ":" + tip.tip + ":" + tip.shortTip + ":" + tip.leadsTo + ":" + tip.liveUpstream +
                            ":" + tip.checkedOut.branch + "@" + tip.checkedOut.worktree);
        }
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(tips.failure.text(), c.failure);
        std::ifstream log(folder.absolute("calls"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}),
                  "-c color.branch=never for-each-ref --format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00%(upstream)%00\n");
    }
}

struct ExistingCase {
    std::string git;  // what the stand-in Git does
    std::vector<std::string> existing;
    std::string failure;
    std::string calls;  // the Git commands after the listing
};

TEST(ExistingBranches, AsksGitOnceForEveryBranchAndOnceForEachSymbolicRefItSkips) {
    const std::string listed = "-c color.branch=never for-each-ref --format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00%(upstream)%00\n";
    const std::string asked = "git for-each-ref --format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00%(upstream)%00 failed: ";
    const std::string askedAlias = "-c color.branch=never symbolic-ref --quiet refs/heads/alias\n";
    const std::string askedOther = "-c color.branch=never symbolic-ref --quiet refs/heads/other-alias\n";
    // What the stand-in answers for the symbolic refs, after `listing`.
    const auto answering = [](std::string listing, std::string alias, std::string otherAlias = "exit 1") {
        // The patterns match the end of the joined words. `refs/heads/other-alias` does not end in
        // `refs/heads/alias`, so the first pattern cannot catch the second question.
        return "case \"$*\" in\n*refs/heads/alias) " + alias + ";;\n*refs/heads/other-alias) " + otherAlias +
               ";;\n*) " + listing + ";;\nesac";
    };
    // The listing's record of branch `name`, for printf.
    const auto record = [](std::string name) { return "refs/heads/" + name + "\\0c0\\0c\\0\\0\\0\\0"; };
    // For a symbolic ref asked about alone, status 0 means it exists even with no output, and
    // status 1 means it does not. Status 128 or a cut-off line is a failure that ends the
    // questions: other-alias is then not asked about, and the names found so far are dropped.
    // record() leaves out the line end, so a row can add `\n`, `\r\n` or none.
    const std::vector<ExistingCase> cases = {
        // A name below another ("x/below") and a remote branch of the same
        // name are other refs.
        {answering("printf '" + record("x/below") + "\\n" + record("b") + "\\r\\n" + record("-d") + "\\n'", "exit 1"),
         {"b", "-d"}, "", askedAlias + askedOther},
        // Git says a symbolic ref is there by its status.
        {"true", {"alias", "other-alias"}, "", askedAlias + askedOther},
        {"printf '" + record("b") + "\\n" + record("-") + "'", {}, asked + "its output ends inside a line", ""},
        {"printf '" + record("b") + "\\n'; exit 128", {}, asked + "exit status 128", ""},
        {"printf 'refs/heads/b\\0\\0\\0\\0\\0\\0\\n'", {}, asked + "its output holds a malformed record at byte 0", ""},
        // A symbolic ref that leads nowhere is still there; one the listing
        // holds needs no question.
        {answering("printf '" + record("alias") + "\\n'", "exit 9"), {"alias"}, "", askedOther},
        {answering("true", "echo refs/heads/nothing"), {"alias"}, "", askedAlias + askedOther},
        {answering("true", "exit 1", "echo refs/heads/b"), {"other-alias"}, "", askedAlias + askedOther},
        {answering("true", "exit 128"), {},
         "git symbolic-ref --quiet refs/heads/alias failed: exit status 128", askedAlias},
        {answering("true", "printf refs/heads/no"), {},
         "git symbolic-ref --quiet refs/heads/alias failed: its output ends inside a line", askedAlias},
    };
    // A third value that is not empty marks a symbolic ref, and only those two are asked about
    // singly when the listing lacks them. "x" is missing from every listing and is left out
    // without a question.
    const std::vector<GoneBranch> chosen = {
        {"x", "c1", ""}, {"alias", "c2", "refs/heads/main"}, {"b", "c3", ""},
        {"-d", "c4", ""}, {"other-alias", "c5", "refs/remotes/o/x"}};
    for (const ExistingCase& c : cases) {
        SCOPED_TRACE(c.git);
        const ScratchFolder folder;
        fakeGit(folder, "echo \"$*\" >> calls\n" + c.git);
        const Outcome<std::vector<std::string>> existing = GitProcesses().existingBranches(chosen);
        EXPECT_EQ(existing.value, c.existing);
        EXPECT_EQ(existing.failure.text(), c.failure);
        std::ifstream log(folder.absolute("calls"));
        // The listing is the first call in every row; where it fails, no further question may
        // follow it.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), listed + c.calls);
    }
}

}  // namespace
