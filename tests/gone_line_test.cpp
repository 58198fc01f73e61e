#include "git_access.h"
#include "gone_line.h"

#include "gone_line_reference.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::optional<std::string> programMatch(std::string_view line) {
    const std::optional<std::string_view> name = matchGoneLine(line);
    if (!name) return std::nullopt;
    return std::string(*name);
}

struct LineCase {
    std::string line;
    std::optional<std::string> name;
};

TEST(MatchGoneLine, AgreesWithTheReferenceOnTrickyLines) {
    const std::vector<LineCase> cases = {
        {"  old 1a2b3c4 [origin/old: gone] Fix the thing", "old"},
        {"old 1a2b3c4 [origin/old: gone]", "old"},
        {"\t old\t\f1a2b3c4\r [: gone]trailing", "old"},
        {"old 1a2b3c4 [origin/old: ahead 1, behind 2] Subject", std::nullopt},
        {"old 1a2b3c4 [origin/old] Subject", std::nullopt},
        {"old 1a2b3c4 Subject without an upstream", std::nullopt},
        {"old 1a2b3c4 [x: gone] looks gone from its subject", "old"},
        {"old 1a2b3c4 [origin/a]b: gone]", std::nullopt},          // the bracket closes at its first ']'
        {"old 1a2b3c4 [origin/a[b: gone]", "old"},                 // an opening bracket inside is plain text
        {"old 1a2b3c4 [origin/old: Gone]", std::nullopt},
        {"old 1a2b3c4 [origin/old:gone]", std::nullopt},
        {"old 1a2b3c4 [origin/old: gone", std::nullopt},
        {"old 1A2B3C4 [origin/old: gone]", std::nullopt},          // capital hex is not a hash here
        {"old 1a2g3c4 [origin/old: gone]", std::nullopt},
        {"old (HEAD detached at 1a2b3c4) [x: gone]", std::nullopt},
        {"+ old 1a2b3c4 [origin/old: gone]", std::nullopt},        // another marker becomes the name
        {"old\v1a2b3c4 [origin/old: gone]", std::nullopt},         // vertical tab is no separator here
        {"o\vld 1a2b3c4 [origin/old: gone]", "o\vld"},
        {"old 1a2b3c4[origin/old: gone]", std::nullopt},
        {"old1a2b3c4 [origin/old: gone]", std::nullopt},
        {"\xC3\xBC\xFF 1a2b3c4 [origin/x: gone]", "\xC3\xBC\xFF"},
        {"old 1a2b3c4 [\xFF: gone]", "old"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"[: gone]", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(programMatch(c.line), c.name);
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
        ASSERT_EQ(programMatch(line), expected) << testing::PrintToString(line);
        matched += expected.has_value();
    }
    // The generator must reach the matching side often enough to mean something.
    EXPECT_GT(matched, 3000u);
}

TEST(MatchGoneLine, HandlesAMegabyteLine) {
    const std::string subject(1 << 20, 'x');
    EXPECT_EQ(programMatch("old 1a2b3c4 [" + subject + ": gone]"), "old");
    EXPECT_EQ(programMatch("old 1a2b3c4 [" + subject), std::nullopt);
    EXPECT_EQ(programMatch(std::string(1 << 20, ' ') + "old 1a2b3c4 [: gone]"), "old");
}

TEST(ParseGoneBranches, FindsTheGoneBranchesOfAListing) {
    const std::string listing =
        "  feature/done 1a2b3c4 [origin/feature/done: gone] Merge it\n"
        "* Zeta         5d6e7f8 [origin/Zeta: gone]\n"
        "  main         9a8b7c6 [origin/main] Release\n"
        "  ahead        9a8b7c6 [origin/ahead: ahead 2] Work\n"
        "  local        9a8b7c6 Never pushed\n"
        "+ worktree     9a8b7c6 [origin/worktree: gone] Checked out elsewhere\n"
        "\n"
        "  apple        0123abc [origin/apple: gone] First\n";
    EXPECT_EQ(parseGoneBranches(listing), (std::vector<std::string>{"Zeta", "apple", "feature/done"}));
}

TEST(ParseGoneBranches, ReadsCarriageReturnLineEndsTheSame) {
    const std::string lf = "  b 1a2b3c4 [origin/b: gone]\n  a 1a2b3c4 [origin/a: gone]\n";
    const std::string crlf = "  b 1a2b3c4 [origin/b: gone]\r\n  a 1a2b3c4 [origin/a: gone]\r\n";
    EXPECT_EQ(parseGoneBranches(lf), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parseGoneBranches(crlf), parseGoneBranches(lf));
}

TEST(ParseGoneBranches, KeepsUnicodeWhiteSpaceThatBelongsToTheName) {
    const std::string listing =
        "  \u00A0keep   1a2b3c4 [origin/\u00A0keep: gone] s\n"
        "* \u3000feature 1a2b3c4 [origin/\u3000feature: gone]\r\n"
        "  tail\u2003   1a2b3c4 [origin/tail\u2003: gone]\n";
    EXPECT_EQ(parseGoneBranches(listing),
              (std::vector<std::string>{"tail\u2003", "\u00A0keep", "\u3000feature"}));
}

TEST(ParseGoneBranches, GivesNothingForNoBranches) {
    EXPECT_TRUE(parseGoneBranches("").empty());
    EXPECT_TRUE(parseGoneBranches("\n\r\n  \n").empty());
}

TEST(ParseGoneBranches, HandlesAMillionLines) {
    std::string listing;
    for (int i = 0; i < 1000000; ++i) listing += "  b" + std::to_string(i) + " 1a2b3c4 [origin/x: gone] s\n";
    EXPECT_EQ(parseGoneBranches(listing).size(), 1000000u);
}

}  // namespace
