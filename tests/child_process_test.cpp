#include "child_process.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

ChildResult capture(std::vector<std::string> words) {
    return runChild({std::move(words), ChildStream::capture, ChildStream::capture, {}});
}

TEST(ExitStatusText, TurnsHexadecimalFrom65536On) {
    EXPECT_EQ(exitStatusText(1), "exit status 1");
    EXPECT_EQ(exitStatusText(65535), "exit status 65535");
    EXPECT_EQ(exitStatusText(65536), "exit status 0x10000");
    EXPECT_EQ(exitStatusText(0xC0000005), "exit status 0xc0000005");
}

TEST(RunChild, ReportsHowTheChildEnded) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    folder.script("bin/ok", "echo out; echo err >&2");
    folder.script("bin/three", "exit 3");
    folder.script("bin/killed", "kill -TERM $$");

    const ChildResult ok = capture({"ok"});
    EXPECT_FALSE(ok.failure) << ok.failure.text();
    EXPECT_EQ(ok.output, "out\n");
    EXPECT_EQ(ok.error, "err\n");
    EXPECT_EQ(capture({"three"}).failure.text(), "exit status 3");
    EXPECT_EQ(capture({"killed"}).failure.text(), "killed by signal 15 (Terminated)");
    EXPECT_EQ(capture({"missing"}).failure.text(),
              "executable file \"missing\" not found in the executable search path");
}

TEST(RunChild, PassesEveryArgumentAsOneWordUnchanged) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    folder.script("bin/words", R"(for word in "$@"; do printf '[%s]' "$word"; done)");
    const ChildResult result =
        capture({"words", "-evil", "two words", "", "\"quoted\"", "$(touch x)", "a\\b\\", "line\nfeed", "*"});
    EXPECT_EQ(result.output, "[-evil][two words][][\"quoted\"][$(touch x)][a\\b\\][line\nfeed][*]");
    EXPECT_FALSE(folder.exists("x"));
}

TEST(RunChild, GivesTheChildTheNullDeviceAsInputAndNoPipesBeyondItsOwn) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    folder.script("bin/descriptors",
                  "exec ls -l /proc/self/fd");
    const std::string listing = capture({"descriptors"}).output;
    EXPECT_NE(listing.find(" 0 -> /dev/null\n"), std::string::npos) << listing;
    // The capture pipes sit on 1 and 2; no other pipe end may reach the child.
    std::size_t pipes = 0;
    for (std::size_t at = 0; (at = listing.find("pipe:", at)) != std::string::npos; ++at) ++pipes;
    EXPECT_EQ(pipes, 2u) << listing;
}

TEST(RunChild, ReadsBothCapturedStreamsAtOnce) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    // Each stream alone overflows a pipe's buffer many times over.
    folder.script("bin/chatty", "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero");
    const ChildResult result = capture({"chatty"});
    EXPECT_FALSE(result.failure) << result.failure.text();
    EXPECT_EQ(result.error.size(), 3000000u);
    EXPECT_EQ(result.output.size(), 2000000u);
}

TEST(RunChild, SetsTheCommandsVariablesOverTheInheritedOnes) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    ::setenv("TWIGSWEEP_TEST_KEPT", "kept", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    folder.script("bin/env", R"(printf '%s|%s' "$LC_ALL" "$TWIGSWEEP_TEST_KEPT")");
    const ChildResult result = runChild({{"env"}, ChildStream::capture, ChildStream::inherit, {{"LC_ALL", "C"}}});
    ::unsetenv("LC_ALL");
    ::unsetenv("TWIGSWEEP_TEST_KEPT");
    EXPECT_EQ(result.output, "C|kept");
}

TEST(RunChild, StartsTheChildWithTheDefaultSignalDispositions) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    // With SIGPIPE ignored, `yes` would complain of a broken pipe instead
    // of ending quietly when `head` stops reading.
    folder.script("bin/pipeline", "yes | head -n 1");
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const ChildResult result = capture({"pipeline"});
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(result.output, "y\n");
    EXPECT_EQ(result.error, "");
}

struct SearchCase {
    std::string name;
    std::string searchPath;  // "ABS" stands for the absolute folder holding a git
    bool runs;               // whether the absolute folder's git runs
};

TEST(FindProgram, NeverStartsAProgramOnlyReachableThroughARelativeEntry) {
    const std::vector<SearchCase> cases = {
        {"current directory before an absolute entry", ".:ABS", false},
        {"empty entry before an absolute entry", ":ABS", false},
        {"relative folder before an absolute entry", "planted:ABS", false},
        {"parent-relative folder before an absolute entry", "../planted-up:ABS", false},
        {"relative entry that reaches the same file", "../trusted:ABS", true},
        {"relative entry behind an absolute one", "ABS:.:planted", true},
        {"relative entries only", ".:planted:", false},
        {"an absolute entry alone", "ABS", true},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder;
        folder.markingScript("trusted/git", "trusted-ran");
        folder.markingScript("work/git", "cwd-ran");
        folder.markingScript("work/planted/git", "planted-ran");
        folder.markingScript("planted-up/git", "planted-up-ran");
        std::filesystem::current_path(folder.root() / "work");

        std::string path = c.searchPath;
        if (const std::size_t at = path.find("ABS"); at != std::string::npos) {
            path.replace(at, 3, folder.absolute("trusted"));
        }
        folder.setSearchPath(path);
        const ChildResult result = capture({"git"});
        EXPECT_EQ(!result.failure, c.runs) << result.failure.text();
        EXPECT_EQ(folder.exists("trusted-ran"), c.runs);
        EXPECT_FALSE(folder.exists("cwd-ran"));
        EXPECT_FALSE(folder.exists("planted-ran"));
        EXPECT_FALSE(folder.exists("planted-up-ran"));
    }
}

TEST(FindProgram, CountsOnlyRegularExecutableFiles) {
    const ScratchFolder folder;
    std::filesystem::create_directories(folder.root() / "dir/git");
    folder.script("plain/git", "true");
    std::filesystem::permissions(folder.root() / "plain/git", std::filesystem::perms::owner_read);
    folder.script("real/git", "true");
    folder.setSearchPath(folder.absolute("dir") + ":" + folder.absolute("plain") + ":" + folder.absolute("real"));
    const Outcome<std::string> found = findProgram("git");
    EXPECT_FALSE(found.failure) << found.failure.text();
    EXPECT_EQ(found.value, folder.absolute("real") + "/git");
}

}  // namespace
