/*
 * Checks commandLineOf from two sides: against exact expected strings, then by passing its result
 * to CommandLineToArgvW and comparing the words that come back.
 */
#include "windows_command_line.h"


#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

namespace {

struct QuotingCase {
    std::wstring word;
    std::wstring quoted;
};

TEST(CommandLineOf, QuotesByTheRulesOfTheCRuntime) {
    const std::vector<QuotingCase> cases = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"tab\there", L"\"tab\there\""},
        {L"say\"hi", L"\"say\\\"hi\""},
        {L"back\\slash", L"back\\slash"},
        {L"back\\\"quote", L"\"back\\\\\\\"quote\""},
        {L"trailing\\", L"trailing\\"},
        {L"trailing space\\", L"\"trailing space\\\\\""},
        {L"two\\\\ \\\\", L"\"two\\\\ \\\\\\\\\""},
        {L"gr\u00FCn", L"gr\u00FCn"},
        {L"-evil", L"-evil"},
    };
    for (const QuotingCase& c : cases) {
        EXPECT_EQ(commandLineOf({c.word}), c.quoted);
    }
    EXPECT_EQ(commandLineOf({L"git", L"branch", L"-d", L"--", L"a b"}), L"git branch -d -- \"a b\"");
}

TEST(CommandLineOf, SurvivesTheRoundTripThroughTheSystemsSplitter) {
    // A path stands first because the splitter reads the first word as a program name, where a
    // backslash does not escape a quote.
    const std::vector<std::wstring> words = {L"C:\\Program Files\\Git\\cmd\\git.exe", L"", L"a\"b", L"c\\\\\"d",
                                             L"e\\", L"f g\\", L"\\\\server\\share\\", L"\u00E9t\u00E9"};
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLineOf(words).c_str(), &count);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(std::vector<std::wstring>(split, split + count), words);
    // The array and its strings share one block, so a single call frees both.
    LocalFree(split);
}

}  // namespace
