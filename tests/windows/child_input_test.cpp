// Children handed an input, against input_echo.exe, which is built beside
// this test program.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../child_process_input_cases.h"
#include "child_process.h"

namespace {

// Makes the folder of this test program the whole executable search path
// while it lives.
class SearchingTheTestsFolder {
public:
    SearchingTheTestsFolder() {
        const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
        saved_.resize(size);
        saved_.resize(GetEnvironmentVariableW(L"PATH", saved_.data(), size));
        std::wstring program(MAX_PATH, L'\0');
        program.resize(GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
        SetEnvironmentVariableW(L"PATH", program.substr(0, program.find_last_of(L'\\')).c_str());
    }
    ~SearchingTheTestsFolder() { SetEnvironmentVariableW(L"PATH", saved_.c_str()); }
    SearchingTheTestsFolder(const SearchingTheTestsFolder&) = delete;
    SearchingTheTestsFolder& operator=(const SearchingTheTestsFolder&) = delete;

private:
    std::wstring saved_;
};

TEST(ChildInput, ReachesTheChildWholeWhileItsOutputIsRead) {
    const SearchingTheTestsFolder searching;
    for (const ReadingCase& c : readingCases(largeInput())) {
        SCOPED_TRACE(c.name);
        expectEchoed(c, runChild({{"input_echo"}, c.output, ChildErrors::discard, {}, c.input}));
    }
}

struct UnreadCase {
    std::string status;
    ChildEnd end;
    std::string failure;  // how it begins
};

TEST(ChildInput, AChildThatLeavesItsInputUnreadFailsUnlessItsOwnFailureSaysMore) {
    const SearchingTheTestsFolder searching;
    // More input than the pipe holds, so that the writing always meets
    // the child's end.
    const std::string input = largeInput();
    const std::vector<UnreadCase> cases = {
        {"0", ChildEnd::abnormal, "WriteFile: "},
        {"3", ChildEnd::exited, "exit status 3"},
    };
    for (const UnreadCase& c : cases) {
        SCOPED_TRACE(c.status);
        const ChildResult result = runChild({{"input_echo", c.status}, ChildOutput::capture, ChildErrors::discard, {}, input});
        EXPECT_EQ(result.end, c.end);
        EXPECT_TRUE(result.failure.text().starts_with(c.failure)) << result.failure.text();
        EXPECT_EQ(result.output, "");
    }
}

}  // namespace
