#include "child_process.h"
#include "child_process_input_cases.h"
#include "descriptor_probe_path.h"
#include "scratch_folder.h"
#include "swapped_descriptor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

namespace {

// Runs `words` with the output captured, the errors discarded and no variables added; tests that
// need other settings call runChild themselves.
ChildResult capture(std::vector<std::string> words) {
    return runChild({std::move(words), ChildOutput::capture, ChildErrors::discard, {}});
}

// Ignores SIGPIPE while it lives, as the program does: a child that stops
// reading its input would otherwise kill the test, not fail it.
class IgnoringSigpipe {
public:
    IgnoringSigpipe() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~IgnoringSigpipe() { std::signal(SIGPIPE, previous_); }
    IgnoringSigpipe(const IgnoringSigpipe&) = delete;
    IgnoringSigpipe& operator=(const IgnoringSigpipe&) = delete;

private:
    void (*previous_)(int);
};

// 65535 is the last status written in decimal and 65536 the first in hexadecimal, with lower-case
// digits.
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
    // $$ is the script's own shell, so the child itself is ended by the signal instead of exiting
    // with a status.
    folder.script("bin/killed", "kill -TERM $$");

    const ChildResult ok = capture({"ok"});
    EXPECT_FALSE(ok.failure) << ok.failure.text();
    EXPECT_EQ(ok.output, "out\n");
    EXPECT_EQ(capture({"three"}).failure.text(), "exit status 3");
    // The signal's description comes from the system, so the expected text is built with the same
    // call rather than written out.
    EXPECT_EQ(capture({"killed"}).failure.text(),
              "killed by signal " + std::to_string(SIGTERM) + " (" + ::strsignal(SIGTERM) + ")");
    EXPECT_EQ(capture({"missing"}).failure.text(),
              "executable file \"missing\" not found in the executable search path");
}

TEST(RunChild, PassesEveryArgumentAsOneWordUnchanged) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    // Brackets around each word make a split, joined or dropped word visible; the empty argument
    // must appear as [].
    folder.script("bin/words", R"(for word in "$@"; do printf '[%s]' "$word"; done)");
    const ChildResult result =
        capture({"words", "-evil", "two words", "", "\"quoted\"", "$(touch x)", "a\\b\\", "line\nfeed", "*"});
    EXPECT_EQ(result.output, "[-evil][two words][][\"quoted\"][$(touch x)][a\\b\\][line\nfeed][*]");
    EXPECT_FALSE(folder.exists("x"));
}

// The descriptors above 2 that a child of this process inherits.
std::string inheritableDescriptors() {
    std::string numbers;
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
        // fcntl gives -1 for a number that is not open, which skips it. Descriptors marked
        // close-on-exec are left out because they vanish when the child's program starts.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) numbers += std::to_string(fd) + " ";
    }
    return numbers;
}

TEST(RunChild, GivesTheChildItsInputOrTheNullDeviceAndOnlyTheDescriptorsItWasHanded) {
    if (std::string_view(descriptorProbePath).empty()) GTEST_SKIP() << "the probe is built for another machine";
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin"));
    std::filesystem::create_directories(folder.root() / "bin");
    std::filesystem::copy_file(descriptorProbePath, folder.root() / "bin/probe");
    const IgnoringSigpipe ignoring;
    for (const std::optional<std::string>& given : {std::optional<std::string>(), std::optional<std::string>("given\n")}) {
        SCOPED_TRACE(given.value_or("no input"));
        // Typed input waiting on the program's own standard input must not
        // reach the child.
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        ASSERT_EQ(::write(input[1], "typed\n", 6), 6);
        ::close(input[1]);
        std::optional<SwappedDescriptor> typedInput(std::in_place, STDIN_FILENO, input[0]);
        ::close(input[0]);
        // One descriptor handed over the way a shell does (`3>trace.log`), one
        // of the program's own.
        const int handedOver = ::open("/dev/null", O_WRONLY);
        const int own = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const std::string expected = inheritableDescriptors() + "|" + given.value_or("");

        const ChildResult result = runChild({{"probe"}, ChildOutput::capture, ChildErrors::discard, {}, given});
        typedInput.reset();
        ::close(own);
        ::close(handedOver);
        EXPECT_FALSE(result.failure) << result.failure.text();
        EXPECT_NE(expected.find(std::to_string(handedOver) + " "), std::string::npos);
        // The pipes themselves reach it only as its 0 and 1: with the input's
        // write end it would wait for ever for the end of its input.
        EXPECT_EQ(result.output, expected);
    }
}

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RunChildInput, ReachesTheChildWholeWhileItsOutputIsRead) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    // It ends with 9 where its input is no pipe (the null device, say),
    // keeps a copy of what it read, and answers each part as it comes.
    folder.script("bin/echo-input", "test -p /dev/stdin || exit 9\ntee copy");
    const IgnoringSigpipe ignoring;
    for (const ReadingCase& c : readingCases(largeInput())) {
        SCOPED_TRACE(c.name);
        expectEchoed(c, runChild({{"echo-input"}, c.output, ChildErrors::discard, {}, c.input}));
        const std::string copy = contentsOf(folder.root() / "copy");
        EXPECT_EQ(copy.size(), c.input.size());
        EXPECT_TRUE(copy == c.input) << "the child read other bytes than it was given";
    }
}

struct UnreadCase {
    std::string name;
    std::string script;
    ChildEnd end;
    std::string failure;
    std::size_t outputSize;  // all zero bytes
};

TEST(RunChildInput, AChildThatLeavesItsInputUnreadFailsUnlessItsOwnFailureSaysMore) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    const IgnoringSigpipe ignoring;
    const std::string killed = "killed by signal " + std::to_string(SIGTERM) + " (" + ::strsignal(SIGTERM) + ")";
    // Each ends at once, or reads on to the end, whatever the program does;
    // more input than the pipe holds is left unread, so the program's
    // writing always meets the end of the reading.
    const std::vector<UnreadCase> cases = {
        {"exits with 0 without reading", "exit 0", ChildEnd::abnormal, "write: Broken pipe", 0},
        {"reads a little, then exits with 0", "head -c 1 >/dev/null", ChildEnd::abnormal, "write: Broken pipe", 0},
        {"exits with 3 without reading", "exit 3", ChildEnd::exited, "exit status 3", 0},
        {"is killed without reading", "kill -TERM $$", ChildEnd::abnormal, killed, 0},
        // Its output is read to its end after its input was refused, or it
        // would be killed for writing to a closed pipe.
        {"closes its input, then says more than its output pipe holds", "exec <&-\nhead -c 1000000 /dev/zero",
         ChildEnd::abnormal, "write: Broken pipe", 1000000},
    };
    const std::string input = largeInput();
    for (const UnreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.script("bin/unread", c.script);
        const ChildResult result = runChild({{"unread"}, ChildOutput::capture, ChildErrors::discard, {}, input});
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.failure.text(), c.failure);
        EXPECT_EQ(result.output.size(), c.outputSize);
        EXPECT_EQ(result.output.find_first_not_of('\0'), std::string::npos);
    }
}

TEST(RunChild, SendsTheChildsErrorsToTheProgramsOwnOrNowhere) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    // Each stream alone overflows a pipe's buffer many times over, so a
    // stream nobody reads would stop the child.
    folder.script("bin/chatty", "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; echo done >&2");
    // The same script runs in both modes with this process's standard error pointing at a file, so
    // the file's size shows where the child's errors went.
    for (const ChildErrors errors : {ChildErrors::discard, ChildErrors::inherit}) {
        const std::filesystem::path shown = folder.root() / "shown";
        const int file = ::open(shown.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::optional<SwappedDescriptor> error(std::in_place, STDERR_FILENO, file);
        ::close(file);
        const ChildResult result = runChild({{"chatty"}, ChildOutput::capture, errors, {}});
        // Standard error is put back before the checks, so that nothing this process writes there
        // adds to the file being measured.
        error.reset();
        EXPECT_FALSE(result.failure) << result.failure.text();
        EXPECT_EQ(result.output.size(), 2000000u);
        // Inherited errors are the 3000000 zero bytes plus the five bytes of "done" and its line
        // feed, 3000005 in all.
        EXPECT_EQ(std::filesystem::file_size(shown), errors == ChildErrors::discard ? 0u : 3000005u);
    }
}

TEST(RunChild, SetsTheCommandsVariablesOverTheInheritedOnes) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    ::setenv("TWIGSWEEP_TEST_KEPT", "kept", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The block the child was given, not the shell's reading of it: a shell
    // keeps the last of two copies of a name, a C program's getenv the first.
    folder.script("bin/env", R"(tr '\0' '\n' < /proc/$$/environ | grep -E '^(LC_ALL|TWIGSWEEP_TEST_KEPT)=' | sort)");
    const ChildResult result = runChild({{"env"}, ChildOutput::capture, ChildErrors::inherit, {{"LC_ALL", "C"}}});
    ::unsetenv("LC_ALL");
    ::unsetenv("TWIGSWEEP_TEST_KEPT");
    // grep prints every match, so an inherited LC_ALL left beside the new one would show up as an
    // extra line.
    EXPECT_EQ(result.output, "LC_ALL=C\nTWIGSWEEP_TEST_KEPT=kept\n");
}

TEST(RunChild, PutsBackTheDefaultForSigpipe) {
    const ScratchFolder folder;
    folder.setSearchPath(folder.absolute("bin") + ":/usr/bin:/bin");
    // With SIGPIPE ignored, `yes` would end with a status of its own
    // instead of being ended by the signal when `head` stops reading.
    folder.script("bin/pipeline", "exec 3>&1; { yes; echo \"yes: $?\" >&3; } | head -n 1 >/dev/null");
    const IgnoringSigpipe ignoring;
    const ChildResult result = capture({"pipeline"});
    EXPECT_EQ(result.output, "yes: " + std::to_string(128 + SIGPIPE) + "\n");
}

// Whether `signal` is in the hexadecimal signal set of the line `field` of
// a /proc/PID/status text.
bool inSignalSet(const std::string& status, const std::string& field, int signal) {
    const std::size_t at = status.find(field + ":\t");
    if (at == std::string::npos) return false;
    // Skips the field name, the colon and the tab, then reads up to 16 hexadecimal digits, which
    // is a 64-bit set.
    const unsigned long long set = std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
    // Signal n is bit n - 1: SIGHUP, number 1, is the lowest bit, and SIGPIPE, number 13, is the
    // bit 0x1000.
    return ((set >> (signal - 1)) & 1U) != 0;
}

TEST(RunChild, HandsOnTheSignalsTheCallerIgnoredOrBlocked) {
    if (std::string_view(descriptorProbePath).empty()) GTEST_SKIP() << "an emulator shows its own signal state";
    const ScratchFolder folder;
    folder.setSearchPath("/usr/bin:/bin");
    // As under `nohup`, and with SIGUSR1 blocked the way a caller may hand
    // a program a mask.
    const auto previousHangUp = std::signal(SIGHUP, SIG_IGN);
    const IgnoringSigpipe ignoring;
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &blocked, &previousMask);
    const ChildResult result = capture({"cat", "/proc/self/status"});
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    std::signal(SIGHUP, previousHangUp);
    ASSERT_FALSE(result.failure) << result.failure.text();
    EXPECT_TRUE(inSignalSet(result.output, "SigIgn", SIGHUP));
    EXPECT_FALSE(inSignalSet(result.output, "SigIgn", SIGPIPE));
    EXPECT_TRUE(inSignalSet(result.output, "SigBlk", SIGUSR1));
    EXPECT_FALSE(inSignalSet(result.output, "SigBlk", SIGHUP));
}

struct SearchCase {
    std::string name;
    std::string searchPath;  // "ABS" stands for the absolute folder holding a git
    std::string refusedFile;  // the relative match the refusal names; empty where the absolute folder's git runs
};

TEST(FindProgram, NeverStartsAProgramOnlyReachableThroughARelativeEntry) {
    const std::vector<SearchCase> cases = {
        {"current directory before an absolute entry", ".:ABS", "./git"},
        {"empty entry before an absolute entry", ":ABS", "./git"},
        {"relative folder before an absolute entry", "planted:ABS", "planted/git"},
        {"parent-relative folder before an absolute entry", "../planted-up:ABS", "../planted-up/git"},
        {"relative entry that reaches the same file", "../trusted:ABS", ""},
        {"relative entry behind an absolute one", "ABS:.:planted", ""},
        {"relative entries only, the first named", "planted:.:", "planted/git"},
        {"an absolute entry alone", "ABS", ""},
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
        const bool runs = c.refusedFile.empty();
        EXPECT_EQ(!result.failure, runs) << result.failure.text();
        if (!runs) {
            EXPECT_EQ(result.failure.text(), "executable file \"git\" found first through the relative search path "
                                             "entry for " + c.refusedFile +
                                             ", which is never started, so the search stops there");
        }
        EXPECT_EQ(folder.exists("trusted-ran"), runs);
        EXPECT_FALSE(folder.exists("cwd-ran"));
        EXPECT_FALSE(folder.exists("planted-ran"));
        EXPECT_FALSE(folder.exists("planted-up-ran"));
    }
}

TEST(FindProgram, CountsOnlyRegularExecutableFiles) {
    const ScratchFolder folder;
    std::filesystem::create_directories(folder.root() / "dir/git");
    folder.script("plain/git", "true");
    // Replaces all permissions with read-only for the owner, which takes away the execute bits the
    // search looks for.
    std::filesystem::permissions(folder.root() / "plain/git", std::filesystem::perms::owner_read);
    folder.script("real/git", "true");
    // The directory and the non-executable file come first, so the search must pass over both to
    // reach real/git.
    folder.setSearchPath(folder.absolute("dir") + ":" + folder.absolute("plain") + ":" + folder.absolute("real"));
    const Outcome<std::string> found = findProgram("git");
    EXPECT_FALSE(found.failure) << found.failure.text();
    EXPECT_EQ(found.value, folder.absolute("real") + "/git");
}

}  // namespace
