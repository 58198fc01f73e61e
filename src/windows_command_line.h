#pragma once

#include <string>
#include <vector>

// A Windows command line that the Microsoft C runtime splits back into
// exactly `words`: each word that needs it is quoted, backslashes are
// doubled only where they precede a quote, and an empty word becomes "".
std::wstring commandLineOf(const std::vector<std::wstring>& words);
