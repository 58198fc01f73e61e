/*
 * Holds matchGoneLine to the shared table of tricky lines and to lines of a megabyte, comparing
 * copies of the names it finds.
 */
#include "gone_line.h"

#include "gone_line_cases.h"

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

TEST(MatchGoneLine, HandlesAMegabyteLine) {
    const std::string subject(1 << 20, 'x');
    EXPECT_EQ(programMatch("old 1a2b3c4 [" + subject + ": gone]"), "old");
    // Same length, but with no ": gone]" after the 1,048,576 bytes of subject there is nothing to
    // match.
    EXPECT_EQ(programMatch("old 1a2b3c4 [" + subject), std::nullopt);
    EXPECT_EQ(programMatch(std::string(1 << 20, ' ') + "old 1a2b3c4 [: gone]"), "old");
}

}  // namespace
