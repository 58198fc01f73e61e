#pragma once

// The inputs the child-process tests of every platform hand a child that
// reads all of its input and echoes it, and what they expect back.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "child_process.h"

// 8 MiB, many times what a pipe holds, of bytes in an order that a lost,
// doubled or swapped block changes.
inline std::string largeInput() {
    std::mt19937 random(20240501);
    std::string text(8 << 20, '\0');
    for (char& c : text) c = static_cast<char>(random());
    return text;
}

struct ReadingCase {
    std::string name;
    std::string input;
    ChildOutput output;
};

// The child answers each part as it reads it: were the input all written
// before the output is read, both pipes would fill and both sides wait on
// each other.
inline std::vector<ReadingCase> readingCases(const std::string& large) {
    return {
        {"more than either pipe holds, echoed back", large, ChildOutput::capture},
        {"an empty one, whose end comes at once", "", ChildOutput::capture},
        // Only a child that reads it all lets the writing end well.
        {"to a child whose output and errors go nowhere", large, ChildOutput::discard},
    };
}

// Checks that the echoing child ran well and answered `c` as it should.
inline void expectEchoed(const ReadingCase& c, const ChildResult& result) {
    EXPECT_FALSE(result.failure) << result.failure.text();
    EXPECT_EQ(result.end, ChildEnd::exited);
    const std::string answer = c.output == ChildOutput::capture ? c.input : "";
    EXPECT_EQ(result.output.size(), answer.size());
    EXPECT_TRUE(result.output == answer) << "the answer is not what the child was given";
}
