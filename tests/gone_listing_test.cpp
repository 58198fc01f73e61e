/*
 * Checks the line matcher on single lines and the branch parser on whole listings. The line tests
 * go through a helper that turns the matched view into an owned string, comparable with the shared
 * table's names. The listing tests expect sorted names, whatever the order of the lines.
 */
#include "gone_listing.h"

#include "gone_listing_cases.h"

#include <gtest/gtest.h>

namespace {

std::optional<std::string> programMatch(std::string_view line) {
    const std::optional<std::string_view> name = matchGoneLine(line);
    if (!name) return std::nullopt;
    return std::string(*name);
}

TEST(MatchGoneLine, FindsTheNameOnTrickyLines) {
    for (const LineCase& c : trickyLines) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(programMatch(c.line), c.name);
    }
}

// Each line has 1,048,576 filler bytes in the closed bracket, in an unclosed one, or before the
// name. A matcher that recursed once per byte could run out of stack here.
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
        "+ beef         9a8b7c6 (/elsewhere) [origin/beef: gone] Checked out elsewhere\n"
        // Read as a line, after its mark, this one would name branch "+".
        "+ cafe         [origin/cafe: gone] Marked, without the work tree Git names\n"
        "  +            9a8b7c6 [origin/+: gone] Named +\n"
        "\n"
        "  apple        0123abc [origin/apple: gone] First\n";
    // Names sort by byte: "+" (0x2B), "Z" (0x5A), "a" (0x61), "f" (0x66), so the capital comes
    // before "apple".
    EXPECT_EQ(parseGoneBranches(listing), (std::vector<std::string>{"+", "Zeta", "apple", "feature/done"}));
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
    // In UTF-8 the names start with 0x74, 0xC2 and 0xE3, hence this order. Only the ASCII padding
    // around them is dropped.
    EXPECT_EQ(parseGoneBranches(listing),
              (std::vector<std::string>{"tail\u2003", "\u00A0keep", "\u3000feature"}));
}

TEST(ParseGoneBranches, GivesNothingForNoBranches) {
    EXPECT_TRUE(parseGoneBranches("").empty());
    // Three lines without a name: an empty one, a lone carriage return and two spaces.
    EXPECT_TRUE(parseGoneBranches("\n\r\n  \n").empty());
}

}  // namespace
