/*
 * Checks how a typed selection becomes a set of numbers and how lines are read from the console.
 * The selection tests hand strings straight to parseSelection. The console tests swap standard
 * input and output for pipes: feed writes the input from a second thread and then closes it, ask
 * reads one line through the fixture's reader, and promptsWritten collects what was printed. Each
 * console test calls feed once, before its first ask, and passes the same reader to each ask,
 * since one arrival may hold several lines.
 */
#include "console_dialogue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using Numbers = std::set<std::int64_t>;

struct SelectionCase {
    std::string input;
    std::variant<Numbers, std::string> expected;  // the set, or the failure's text
};

TEST(ParseSelection, FollowsTheSelectionGrammar) {
    const std::string largest = "9223372036854775807";
    // A list is split at commas and its parts are judged from left to right, so "1,x,9" fails on x
    // but "9,x" already on 9. A part is cut at its first '-': "-3" has an empty left side, and
    // "1--2" has -2 on the right, a number but out of range. Both sides must be numbers before the
    // range is looked at, so "0-x" reports x. The largest signed 64-bit value still counts as a
    // number; one more does not.
    const std::vector<SelectionCase> cases = {
        {"", "No Selection"},
        {" \t\u3000 ", "No Selection"},
        {"all", Numbers{1, 2, 3, 4, 5}},
        {" All ", Numbers{1, 2, 3, 4, 5}},
        {"ALL", Numbers{1, 2, 3, 4, 5}},
        {"all,1", "Invalid Number: all"},
        {"a ll", "Invalid Number: a ll"},
        {"1,3-5", Numbers{1, 3, 4, 5}},
        {"3-3", Numbers{3}},
        {"2 - 4", Numbers{2, 3, 4}},
        {"1-+3", Numbers{1, 2, 3}},
        {"+2", Numbers{2}},
        {"003", Numbers{3}},
        {"+06", "Range outside of 1..5: 6"},
        {"010", "Range outside of 1..5: 10"},
        {"0x3", "Invalid Number: 0x3"},
        {"1_2", "Invalid Number: 1_2"},
        {"5-3", "Range outside of 1..5: 5-3"},
        {"0-2", "Range outside of 1..5: 0-2"},
        {"2-9", "Range outside of 1..5: 2-9"},
        {"0-x", "Invalid Number: x"},
        {"x-9", "Invalid Number: x"},
        {"0", "Range outside of 1..5: 0"},
        {"6", "Range outside of 1..5: 6"},
        {"-3", "Invalid Number: "},
        {"3-", "Invalid Number: "},
        {"1-2-3", "Invalid Number: 2-3"},
        {"1--2", "Range outside of 1..5: 1--2"},
        {"3 - x", "Invalid Number:  x"},
        {"x -3", "Invalid Number: x "},
        {"1 2", "Invalid Number: 1 2"},
        {"1,,2,", Numbers{1, 2}},
        {",", Numbers{}},
        {" , ,, ", Numbers{}},
        {"2,2,1-2", Numbers{1, 2}},
        {"4-5, 1 ,\t2", Numbers{1, 2, 4, 5}},
        {largest, "Range outside of 1..5: " + largest},
        {"9223372036854775808", "Invalid Number: 9223372036854775808"},
        {"12345678901234567890", "Invalid Number: 12345678901234567890"},
        {"-9223372036854775808", "Invalid Number: "},
        {"1-" + largest, "Range outside of 1..5: 1-" + largest},
        {"1-9223372036854775808", "Invalid Number: 9223372036854775808"},
        {"1,x,9", "Invalid Number: x"},
        {"9,x", "Range outside of 1..5: 9"},
        {"1\u00A0,\u30002", Numbers{1, 2}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        const Outcome<Numbers> got = parseSelection(c.input, 5);
        if (const auto* numbers = std::get_if<Numbers>(&c.expected)) {
            EXPECT_FALSE(got.failure) << got.failure.text();
            EXPECT_EQ(got.value, *numbers);
        } else {
            EXPECT_TRUE(got.failure);
            EXPECT_EQ(got.failure.text(), std::get<std::string>(c.expected));
            // A failure hands back no partial set: "1,x,9" gives nothing, though 1 was valid.
            EXPECT_TRUE(got.value.empty());
        }
    }
}

TEST(ParseSelection, NeverHoldsMoreThanMax) {
    EXPECT_EQ(parseSelection("all", 1).value, Numbers{1});
    // A range beyond the maximum fails as a whole instead of being cut down to 1..3.
    EXPECT_EQ(parseSelection("1-1000000", 3).failure.text(), "Range outside of 1..3: 1-1000000");
    EXPECT_EQ(parseSelection("all", 300).value.size(), 300u);
}

// Puts a pipe in place of standard input, and another in place of standard
// output to catch the prompts, for the length of one test.
class PipedConsole : public testing::Test {
protected:
    void SetUp() override {
        // dup2 below overwrites both descriptors, so these copies are the way back in TearDown.
        savedInput_ = ::dup(STDIN_FILENO);
        savedOutput_ = ::dup(STDOUT_FILENO);
        int input[2];
        int output[2];
        ASSERT_EQ(::pipe(input), 0);
        ASSERT_EQ(::pipe(output), 0);
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        writer_ = input[1];
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[1]);
        // Standard output keeps the write end open, so a blocking read of the emptied pipe would
        // wait for ever; O_NONBLOCK makes it return -1 instead.
        prompts_ = output[0];
        ::fcntl(prompts_, F_SETFL, O_NONBLOCK);
    }

    void TearDown() override {
        // The join comes first because the thread uses writer_ and may close it; after it,
        // closeInput finds either -1 or a descriptor no other thread is using.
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
                // write may take fewer bytes than asked, so the rest is offered again until the
                // chunk is through.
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

    // Drains the pipe, so a second call returns just what came since. Text still held in a stream
    // buffer would not show, so a match also proves that the prompt was flushed.
    std::string promptsWritten() {
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = ::read(prompts_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    void closeInput() {
        // Storing -1 before the close lets both feed's thread and TearDown call this while the
        // descriptor is closed once.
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

// Flattens the outcome into two strings; end of input is {"", "EOF"} and a blank line {"", ""}, so
// the two stay apart.
Answer ask(LineReader& reader, std::string_view prompt) {
    Outcome<std::string> line = readLine(reader, prompt);
    return {std::move(line.value), line.failure.text()};
}

TEST_F(PipedConsole, WritesThePromptAndReturnsTheLineTrimmed) {
    feed({"  3-5 \r\n"});
    EXPECT_EQ(ask(reader, "Selection: "), (Answer{"3-5", ""}));
    EXPECT_EQ(promptsWritten(), "Selection: ");
}

TEST_F(PipedConsole, KeepsASecondLineThatArrivedWithTheFirst) {
    feed({"1\ny\n"});
    EXPECT_EQ(ask(reader, "Selection: "), (Answer{"1", ""}));
    EXPECT_EQ(ask(reader, "Really delete? (y/N): "), (Answer{"y", ""}));
    EXPECT_EQ(ask(reader, "More: "), (Answer{"", "EOF"}));
    EXPECT_EQ(promptsWritten(), "Selection: Really delete? (y/N): More: ");
}

TEST_F(PipedConsole, JoinsALineThatArrivesInPieces) {
    // The line feed inside the third chunk ends "1,3-5"; the 2 after it must wait for the fourth
    // chunk.
    feed({"1,", "3-", "5\n2", "\n"});
    EXPECT_EQ(ask(reader, ""), (Answer{"1,3-5", ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"2", ""}));
}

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
    const std::string line(10000, '7');
    feed({line.substr(0, 3000), line.substr(3000) + "\nnext\n"});
    EXPECT_EQ(ask(reader, ""), (Answer{line, ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"next", ""}));
}

TEST_F(PipedConsole, TrimsUnicodeWhiteSpaceAndKeepsBlankLinesAsEmptyAnswers) {
    feed({"\u00A0y\u3000\n", "   \n", "\t Y \t\n"});
    EXPECT_EQ(ask(reader, ""), (Answer{"y", ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"", ""}));
    EXPECT_EQ(ask(reader, ""), (Answer{"Y", ""}));
}

}  // namespace
