/*
 * Checks how a typed selection becomes a set of numbers, and how such numbers become positions in
 * a list. The grammar is held as a table of inputs, each with the set or the exact failure text
 * expected for a maximum of five, and one loop runs them. The other tests change the maximum and
 * turn numbers that count from 1 into positions that count from 0. Failure texts are compared
 * whole, so rewording one means changing its cases here.
 */
#include "selection.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using Numbers = std::set<std::int64_t>;

struct SelectionCase {
    std::string input;
    std::variant<Numbers, std::string> expected;  // the set, or the failure's text
};

// Parts are judged from left to right and the first bad one decides: `1,x,9` fails at `x`, `9,x`
// at 9. Both ends of a range must be numbers before the bounds count, so `0-x` is an invalid
// number. A range splits at its first dash: `1--2` is read as 1 to -2, and `-3` has an empty
// start.
TEST(ParseSelection, FollowsTheSelectionGrammar) {
    // The largest signed 64-bit value still parses and fails on its range; one more no longer
    // counts as a number.
    const std::string largest = "9223372036854775807";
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
        // The last number and the first one past it, alone and at either
        // end of a range, so that no bound can move by one unseen.
        {"5", Numbers{5}},
        {"6", "Range outside of 1..5: 6"},
        {"1-5", Numbers{1, 2, 3, 4, 5}},
        {"1-6", "Range outside of 1..5: 1-6"},
        {"5-5", Numbers{5}},
        {"6-6", "Range outside of 1..5: 6-6"},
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
        {"3-5,1-4", Numbers{1, 2, 3, 4, 5}},
        {"4-5,1-2", Numbers{1, 2, 4, 5}},
        {"1-5,2-3,5", Numbers{1, 2, 3, 4, 5}},
        {"2-3,1-1,4-4", Numbers{1, 2, 3, 4}},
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
            // A failure must come with an empty set: `1,x,9` may not hand back the 1 that stood
            // before the bad part.
            EXPECT_TRUE(got.failure);
            EXPECT_EQ(got.failure.text(), std::get<std::string>(c.expected));
            EXPECT_TRUE(got.value.empty());
        }
    }
}

TEST(ParseSelection, NeverHoldsMoreThanMax) {
    EXPECT_EQ(parseSelection("all", 1).value, Numbers{1});
    EXPECT_EQ(parseSelection("1-1000000", 3).failure.text(), "Range outside of 1..3: 1-1000000");
    EXPECT_EQ(parseSelection("all", 300).value.size(), 300u);
}

}  // namespace

// Number n stands for position n - 1, so {1, 3} gives {0, 2}. One number out of bounds fails the
// whole call: {2, 4} does not yield the position of 2.
TEST(PositionsIn, GivesThePositionsTheNumbersStandForAndFailsBeyondTheList) {
    // The last number of a list of three, and the first past it.
    const std::vector<std::pair<std::set<std::int64_t>, Outcome<std::vector<std::size_t>>>> cases = {
        {{1, 3}, succeed(std::vector<std::size_t>{0, 2})},
        {{}, succeed(std::vector<std::size_t>{})},
        {{2, 4}, fail<std::vector<std::size_t>>(Failure::because("Range outside of 1..3: 4"))},
        {{0, 1}, fail<std::vector<std::size_t>>(Failure::because("Range outside of 1..3: 0"))},
    };
    for (const auto& [numbers, expected] : cases) {
        const Outcome<std::vector<std::size_t>> positions = positionsIn(3, numbers);
        EXPECT_EQ(positions.value, expected.value);
        EXPECT_EQ(positions.failure.text(), expected.failure.text());
    }
}
