// The line matcher held against the pattern it implements, run by RE2.

#include "gone_listing.h"

#include "gone_listing_cases.h"
#include "gone_listing_reference.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(GoneLineReference, GivesTheNamesOfTheTrickyLines) {
    for (const LineCase& c : trickyLines) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(referenceMatch(c.line), c.name);
    }
}

// Lines laid out like the listing, each part drawn from variants that are
// right, nearly right or wrong, so that many lines match and the others
// differ from a match in one or two details.
std::string randomLine(std::mt19937& random) {
    using Variants = std::vector<std::string>;
    static const std::vector<Variants> parts = {
        {"", "  ", "* ", "+ ", "\t", " \v", "\r\n "},
        {"old", "feature/x", "-evil", "\xC3\xBC\xFF", "a]b", "(HEAD", "o\vld", ""},
        {" ", "\t\f", "\n", "", "\v", "  "},
        {"1a2b3c4", "deadbeef0", "ABC", "g1", "0", "", "detached"},
        {" ", "\r", "", "\v", " \t "},
        {"[", "", "[[", "]", "x["},
        {"origin/old", "", "origin/a]b", "a[b", "\xFF", "x: gone] [y"},
        {": gone", ":gone", ": Gone", ": ahead 1", ": gone: gone", " gone", ""},
        {"]", "", "]]", " ]"},
        {"", " Subject", " [x: gone]", "\n", "\xFF"},
    };
    std::string line;
    for (const Variants& variants : parts) {
        line += variants[std::uniform_int_distribution<std::size_t>(0, variants.size() - 1)(random)];
    }
    return line;
}

TEST(MatchGoneLine, AgreesWithTheReferenceOnGeneratedLines) {
    std::mt19937 random(20261215);
    std::size_t matched = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::string line = randomLine(random);
        const std::optional<std::string> expected = referenceMatch(line);
        const std::optional<std::string_view> found = matchGoneLine(line);
        ASSERT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, expected) << testing::PrintToString(line);
        matched += expected.has_value();
    }
    // The generator must reach the matching side often enough to mean something.
    EXPECT_GT(matched, 3000u);
}

}  // namespace
