#include "child_process_platform.h"

#include <gtest/gtest.h>

namespace {

TEST(IsAbsoluteEntry, TrustsOnlyEntriesThatNameTheSameFolderFromAnywhere) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"C:\\Program Files\\Git\\cmd", true},
        {"c:/tools", true},
        {"\\\\server\\share\\bin", true},
        {"//server/share/bin", true},
        {"", false},
        {".", false},
        {"bin", false},
        {"..\\tools", false},
        {"C:tools", false},      // relative to drive C's current folder
        {"\\tools", false},      // relative to the current drive
        {"C:", false},
        {"1:\\tools", false},     // no drive has a digit for a letter
        {"\xC3:\\tools", false},      // nor a byte that some code page reads as a letter
    };
    for (const auto& [entry, absolute] : cases) {
        EXPECT_EQ(isAbsoluteEntry(entry), absolute) << entry;
    }
}

}  // namespace
