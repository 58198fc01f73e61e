#include "windows_command_line.h"

namespace {

void appendQuoted(std::wstring& line, const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote escape it and each other; elsewhere they
        // are plain characters.
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        line += c;
        backslashes = 0;
    }
    // Before the closing quote they must be doubled so as not to escape it.
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

}  // namespace

std::wstring commandLineOf(const std::vector<std::wstring>& words) {
    std::wstring line;
    for (const std::wstring& word : words) {
        if (!line.empty()) line += L' ';
        appendQuoted(line, word);
    }
    return line;
}
