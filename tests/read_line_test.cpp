/*
 * Runs readLine with a prompt against real descriptors: one pipe feeds standard input and another
 * catches what goes to standard output. A test starts the feeder thread, asks the reader for lines
 * and may then drain the prompt pipe to see what was written. The fixture's reader lives for the
 * whole test, so bytes that arrived after one line end serve the next question. SetUp must save
 * the process's own descriptors before it replaces them, since TearDown restores them from those
 * copies.
 */
#include "console_dialogue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Puts a pipe in place of standard input, and another in place of standard
// output to catch the prompts, for the length of one test.
class PipedConsole : public testing::Test {
protected:
    void SetUp() override {
        // A closed standard input would hand its number to the first pipe.
        if (::fcntl(STDIN_FILENO, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
        // The copies take the lowest free numbers from 10 up and are close-on-exec, so a program
        // started meanwhile would not inherit them.
        savedInput_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 10);
        savedOutput_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 10);
        int input[2];
        int output[2];
        ASSERT_EQ(::pipe(input), 0);
        ASSERT_EQ(::pipe(output), 0);
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        writer_ = input[1];
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[1]);
        // Standard output still holds the write end, so reading an empty prompt pipe would wait
        // without end; non-blocking mode makes that read fail instead.
        prompts_ = output[0];
        ::fcntl(prompts_, F_SETFL, O_NONBLOCK);
    }

    void TearDown() override {
        // The feeder must be finished before writer_ is looked at here and before standard input
        // goes back.
        if (feeder_.joinable()) feeder_.join();
        closeInput();
        ::dup2(savedInput_, STDIN_FILENO);
        ::dup2(savedOutput_, STDOUT_FILENO);
        ::close(savedInput_);
        ::close(savedOutput_);
        ::close(prompts_);
    }

    // Writes each chunk with its own write, from another thread, with a
    // pause between, then closes the pipe.
    void feed(std::vector<std::string> chunks) {
        feeder_ = std::thread([this, chunks = std::move(chunks)] {
            for (const std::string& chunk : chunks) {
                std::string_view rest = chunk;
                while (!rest.empty()) {
                    const ssize_t written = ::write(writer_, rest.data(), rest.size());
                    if (written <= 0) return;
                    rest.remove_prefix(static_cast<std::size_t>(written));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            closeInput();
        });
    }

    // Drains what has been written since the last call. The loop stops when the pipe is empty,
    // because read then returns -1.
    std::string promptsWritten() {
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = ::read(prompts_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    void closeInput() {
        if (writer_ >= 0) ::close(std::exchange(writer_, -1));
    }

    LineReader reader;

private:
    int savedInput_ = -1;
    int savedOutput_ = -1;
    int writer_ = -1;
    int prompts_ = -1;
    std::thread feeder_;
};

struct Answer {
    std::string text;
    std::string failure;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    return out << testing::PrintToString(answer.text) << " / " << testing::PrintToString(answer.failure);
}

bool operator==(const Answer& a, const Answer& b) {
    return a.text == b.text && a.failure == b.failure;
}

Answer ask(LineReader& reader, std::string_view prompt) {
    Outcome<std::string> line = readLine(reader, prompt);
    return {std::move(line.value), line.failure.text()};
}

TEST_F(PipedConsole, WritesThePromptAndReturnsTheLineTrimmed) {
    feed({"  3-5 \r\n"});
    EXPECT_EQ(ask(reader, "Selection: "), (Answer{"3-5", ""}));
    EXPECT_EQ(promptsWritten(), "Selection: ");
}

// Both lines can come in with a single read, so the second question must be answered from what the
// reader kept. The third finds the pipe closed, yet its prompt is written all the same.
TEST_F(PipedConsole, KeepsASecondLineThatArrivedWithTheFirst) {
    feed({"1\ny\n"});
    EXPECT_EQ(ask(reader, "Selection: "), (Answer{"1", ""}));
    EXPECT_EQ(ask(reader, "Really delete? (y/N): "), (Answer{"y", ""}));
    EXPECT_EQ(ask(reader, "More: "), (Answer{"", "EOF"}));
    EXPECT_EQ(promptsWritten(), "Selection: Really delete? (y/N): More: ");
}

// "1,", "3-" and "5" make up one line, although the last of them comes in the same chunk as the
// start of the next line, "2".
TEST_F(PipedConsole, JoinsALineThatArrivesInPieces) {
    feed({"1,", "3-", "5\n2", "\n"});
    EXPECT_EQ(ask(reader, ""), (Answer{"1,3-5", ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"2", ""}));
}

// The "y" is never confirmed by a line feed, so it counts as end of input and not as an answer.
TEST_F(PipedConsole, DropsALastLineWithoutLineFeed) {
    feed({"1\n", "y"});
    EXPECT_EQ(ask(reader, ""), (Answer{"1", ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"", "EOF"}));
}

TEST_F(PipedConsole, ReportsEndOfInputOnEmptyInput) {
    feed({});
    EXPECT_EQ(ask(reader, "Selection: "), (Answer{"", "EOF"}));
}

TEST_F(PipedConsole, ReturnsALongLineWhole) {
    // The first 3000 bytes hold no line end, so they must be kept and joined to the 7000 that
    // follow. "next" then shows that nothing beyond the line was lost.
    const std::string line(10000, '7');
    feed({line.substr(0, 3000), line.substr(3000) + "\nnext\n"});
    EXPECT_EQ(ask(reader, ""), (Answer{line, ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"next", ""}));
}

// A blank line is a successful empty answer, with no failure text, which sets it apart from the
// end of input.
TEST_F(PipedConsole, TrimsUnicodeWhiteSpaceAndKeepsBlankLinesAsEmptyAnswers) {
    feed({"\u00A0y\u3000\n", "   \n", "\t Y \t\n"});
    EXPECT_EQ(ask(reader, ""), (Answer{"y", ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"", ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"Y", ""}));
}

}  // namespace
