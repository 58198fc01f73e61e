/*
 * Checks how readLine turns a stream of bytes into trimmed lines, first through a real pipe and
 * then through byte sources given to LineReader as callables. The pipe stands in for standard
 * input while a second thread writes into it; the callables fix exactly how the input is split
 * among reads. Each outcome is folded into an Answer, so one comparison covers both the text and
 * the failure. A reader keeps surplus bytes between calls, so a test that expects several lines
 * must ask the same reader again.
 */
#include "line_reader.h"
#include "swapped_descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// Puts a pipe in place of standard input for the length of one test.
class PipedConsole : public testing::Test {
protected:
    void SetUp() override {
        // A closed standard input would hand its number to the pipe.
        if (::fcntl(STDIN_FILENO, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
        int input[2];
        // If this fails, GoogleTest skips the test body but still runs TearDown, which then finds
        // writer_ at -1 and pipedInput_ empty and leaves both alone.
        ASSERT_EQ(::pipe(input), 0);
        // Once swapped in, the pipe is reachable as standard input, so its first number can be
        // closed. writer_ is then the one write end, and closing it is what gives the reader its
        // end of input.
        pipedInput_.emplace(STDIN_FILENO, input[0]);
        ::close(input[0]);
        writer_ = input[1];
    }

    void TearDown() override {
        // The join comes first because the feeder uses writer_ too, and because destroying a
        // thread that is still joinable ends the process.
        if (feeder_.joinable()) feeder_.join();
        closeInput();
        pipedInput_.reset();
    }

    // Writes each chunk with its own write, from another thread, with a
    // pause between, then closes the pipe.
    void feed(std::vector<std::string> chunks) {
        // The thread owns the chunks, so the caller's list may go away while it writes. It also
        // uses the fixture, which TearDown keeps valid by joining.
        feeder_ = std::thread([this, chunks = std::move(chunks)] {
            for (const std::string& chunk : chunks) {
                std::string_view rest = chunk;
                while (!rest.empty()) {
                    const ssize_t written = ::write(writer_, rest.data(), rest.size());
                    if (written <= 0) return;
                    // A write may take only part of the chunk; the loop goes on with what is left.
                    rest.remove_prefix(static_cast<std::size_t>(written));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            closeInput();
        });
    }

    void closeInput() {
        // Setting -1 makes a second call do nothing: the feeder closes the pipe when done, and
        // TearDown calls this again.
        if (writer_ >= 0) ::close(std::exchange(writer_, -1));
    }

    LineReader reader;

private:
    std::optional<SwappedDescriptor> pipedInput_;
    int writer_ = -1;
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

Answer ask(LineReader& reader) {
    Outcome<std::string> line = readLine(reader);
    return {std::move(line.value), line.failure.text()};
}

TEST_F(PipedConsole, ReadsTypedLinesThroughARealPipe) {
    feed({"  3-5 \r\n", "y", "\n"});
    EXPECT_EQ(ask(reader), (Answer{"3-5", ""}));
    EXPECT_EQ(ask(reader), (Answer{"y", ""}));
    EXPECT_EQ(ask(reader), (Answer{"", "EOF"}));
}

// A byte source that hands out the chunks one read at a time, as a pipe
// does when each chunk was written on its own, then the end of input.
struct Chunks {
    std::vector<std::string> chunks;
    std::size_t next = 0;
    // Hands out at most one chunk per call, and a chunk larger than the buffer over several calls.
    // Once the chunks run out it gives zero bytes on each further call, so "empty input" can
    // expect EOF twice.
    Outcome<std::size_t> operator()(std::span<char> buffer) {
        if (next == chunks.size()) return succeed(std::size_t{0});
        std::string& chunk = chunks[next];
        const std::size_t size = std::min(chunk.size(), buffer.size());
        chunk.copy(buffer.data(), size);
        chunk.erase(0, size);
        if (chunk.empty()) ++next;
        return succeed(size);
    }
};

struct LinesCase {
    std::string name;
    std::vector<std::string> chunks;
    std::vector<Answer> answers;
};

TEST(ReadLine, ReturnsTheLinesThatTheChunksHold) {
    const std::string longLine(10000, '7');
    // Exactly maxLineLength bytes must still pass; one byte more must fail whether or not its line
    // feed has arrived.
    const std::string longest(maxLineLength, '7');
    const std::vector<LinesCase> cases = {
        {"one read holding two lines keeps the second", {"1\ny\n"}, {{"1", ""}, {"y", ""}, {"", "EOF"}}},
        {"a line split across reads", {"1,", "3-", "5\n2", "\n"}, {{"1,3-5", ""}, {"2", ""}}},
        {"carriage return and line feed", {"  3-5 \r\n"}, {{"3-5", ""}}},
        {"an unterminated last line is dropped", {"1\n", "y"}, {{"1", ""}, {"", "EOF"}}},
        {"empty input", {}, {{"", "EOF"}, {"", "EOF"}}},
        {"a line longer than one read", {longLine.substr(0, 3000), longLine.substr(3000) + "\nnext\n"},
         {{longLine, ""}, {"next", ""}}},
        {"Unicode white space around answers, blank lines", {"\u00A0y\u3000\n", "   \n", "\t Y \t\n"},
         {{"y", ""}, {"", ""}, {"Y", ""}}},
        {"the longest line allowed", {longest + "\n"}, {{longest, ""}}},
        {"one byte past the bound", {longest + "7\n"}, {{"", "line too long"}}},
        {"past the bound without a line end", {longest + "7"}, {{"", "line too long"}}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case keeps leftover bytes out of the next one. The source gets its
        // own copy of the chunks because it erases them as it goes.
        LineReader reader{Chunks{c.chunks}, {}};
        for (const Answer& expected : c.answers) EXPECT_EQ(ask(reader), expected);
    }
}

TEST(ReadLine, StopsReadingEndlessInputSoonAfterTheBound) {
    std::size_t delivered = 0;
    // The source fills the whole buffer with zero bytes and so never delivers a line feed or an
    // end; only the length bound can stop the reader.
    LineReader reader{[&delivered](std::span<char> buffer) {
                          std::fill(buffer.begin(), buffer.end(), '\0');
                          delivered += buffer.size();
                          return succeed(buffer.size());
                      },
                      {}};
    EXPECT_EQ(ask(reader), (Answer{"", "line too long"}));
    // Allows for the last read running past the bound, by up to 4096 bytes.
    EXPECT_LE(delivered, maxLineLength + 4096);
}

TEST(ReadLine, PassesAFailedReadOn) {
    LineReader reader{[](std::span<char>) { return fail<std::size_t>(Failure::because("Input/output error")); }, {}};
    EXPECT_EQ(ask(reader), (Answer{"", "Input/output error"}));
}

}  // namespace
