#include "failure.h"
#include "text.h"

#include <gtest/gtest.h>

namespace {

// Every code point of Unicode's White_Space property, UTF-8 encoded.
const std::vector<std::string> whiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F",
    "\u205F", "\u3000"};

TEST(Trim, RemovesEachWhiteSpaceCodePointAtEitherEnd) {
    for (const std::string& space : whiteSpace) {
        SCOPED_TRACE(testing::PrintToString(space));
        EXPECT_EQ(trim(space + "a b" + space), "a b");
        EXPECT_EQ(trim(space + space + "x"), "x");
        EXPECT_EQ(trim("x" + space + space), "x");
        EXPECT_EQ(trim(space), "");
    }
}

TEST(Trim, KeepsWhatIsNotWhiteSpace) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"\u200B x \u200B", "\u200B x \u200B"},   // zero-width space is not White_Space
        {"\u180E x", "\u180E x"},                 // Mongolian vowel separator left the set long ago
        {"\xA0x\xA0", "\xA0x\xA0"},               // a bare continuation byte is invalid, not U+00A0
        {"\xC2 x", "\xC2 x"},                     // a lone lead byte is invalid and stops the trim
        {"x\xE2\x80", "x\xE2\x80"},               // a truncated U+2000 is invalid
        {"\xFF\u3000x", "\xFF\u3000x"},           // an invalid byte shields what stands behind it
        {"x\u3000\xFF", "x\u3000\xFF"},
        {"\xE2\xC2\xA0x", "\xE2\xC2\xA0x"},       // stops at the invalid byte in front
        {"x\xE2\xC2\xA0", "x\xE2"},               // a complete U+00A0 after an invalid byte goes
        {"\xC0\xA0x", "\xC0\xA0x"},               // an overlong encoding of a space is invalid
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(input));
        EXPECT_EQ(trim(input), expected);
    }
}

TEST(TrimGitPadding, RemovesOnlyGitsOwnPadding) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" \t\f\r\nname \r\n", "name"},
        {"\u00A0name\u3000\n", "\u00A0name\u3000"},
        {"\vname\v", "\vname\v"},
        {"\u2028 a b \u0085", "\u2028 a b \u0085"},
        {" \r\n", ""},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimGitPadding(text), trimmed) << text;
}

TEST(Split, YieldsEmptyPiecesAtTheEndsAndBetweenSeparators) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(split("", ','), Pieces{""});
    EXPECT_EQ(split("a", ','), Pieces{"a"});
    EXPECT_EQ(split(",a,,b,", ','), (Pieces{"", "a", "", "b", ""}));
}

TEST(SortByBytes, PutsCapitalsBeforeSmallLettersAndHighBytesLast) {
    std::vector<std::string> names = {"b", "\xC3\xA9t\xC3\xA9", "B", "a", "A-1", "a/b", "_x"};
    sortByBytes(names);
    EXPECT_EQ(names, (std::vector<std::string>{"A-1", "B", "_x", "a", "a/b", "b", "\xC3\xA9t\xC3\xA9"}));
}

TEST(EqualsIgnoringCase, MatchesOnlyTheCapitalAndSmallFormsOfTheSameLetters) {
    EXPECT_TRUE(equalsIgnoringCase("aLl", "all"));
    EXPECT_TRUE(equalsIgnoringCase("Y", "y"));
    EXPECT_FALSE(equalsIgnoringCase("yes", "y"));
    EXPECT_FALSE(equalsIgnoringCase("", "y"));
    EXPECT_FALSE(equalsIgnoringCase("\xC3\xBD", "y"));  // ý
    EXPECT_FALSE(equalsIgnoringCase("a1l", "all"));
}

TEST(ParseDecimal, AcceptsOnlyASignAndDecimalDigitsWithinSigned64Bits) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"0", 0},
        {"42", 42},
        {"+2", 2},
        {"-2", -2},
        {"010", 10},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"+0009223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"12345678901234567890", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"0x3", std::nullopt},
        {"1_2", std::nullopt},
        {"1 2", std::nullopt},
        {" 1", std::nullopt},
        {"1.0", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // an Arabic-Indic digit three
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(parseDecimal(input), expected);
    }
}

TEST(PadLeft, AlignsSmallNumbersAndLetsLargeOnesGrow) {
    EXPECT_EQ(padLeft(9, 2), " 9");
    EXPECT_EQ(padLeft(10, 2), "10");
    EXPECT_EQ(padLeft(100, 2), "100");
}

}  // namespace

TEST(QuotedPath, QuotesOnlyAPathThatCouldBreakItsLineOrReadAsAnother) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/me/src/app", "/home/me/src/app"},
        {"/w/gr\u00fcn ist/\u3000", "/w/gr\u00fcn ist/\u3000"},
        {"", ""},
        {"/w/a\nb", "\"/w/a\\nb\""},
        {"\t\r\a\b\v\f", "\"\\t\\r\\a\\b\\v\\f\""},
        {"/w/\"q\"", "\"/w/\\\"q\\\"\""},
        {"C:\\w", "\"C:\\\\w\""},
        {std::string("/w/\x01\x1f\x7f\u00fc", 8), "\"/w/\\001\\037\\177\u00fc\""},
    };
    for (const auto& [path, shown] : cases) EXPECT_EQ(quotedPath(path), shown) << path;
}
