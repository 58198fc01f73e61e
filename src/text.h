#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Removes Unicode White_Space from both ends of UTF-8 text. A byte that is
// not part of valid UTF-8 is never white space, so it stops the trimming.
std::string_view trim(std::string_view text) noexcept;

// The white space Git pads its listings and answers with: space, tab, line
// feed, form feed and carriage return.
bool isGitPadding(char c) noexcept;

// Whether `word` is an object id as Git prints one: SHA-1 or SHA-256, in
// lowercase hex.
bool isObjectId(std::string_view word) noexcept;

// Removes only Git's padding from both ends. A branch name may begin or end
// with any other white space (a no-break space, an ideographic space), and
// what Git prints of a name must keep every character of it.
std::string_view trimGitPadding(std::string_view text) noexcept;

// The pieces of `text` between occurrences of `separator`; a separator at
// either end yields an empty piece there.
std::vector<std::string_view> split(std::string_view text, char separator);

// The words joined by single spaces.
template <typename Words>
std::string joined(const Words& words) {
    std::string text;
    std::string_view separator;
    for (const auto& word : words) {
        text.append(separator).append(word);
        separator = " ";
    }
    return text;
}

// The parts joined by single spaces, followed by one line feed.
inline std::string lineOf(std::initializer_list<std::string_view> parts) {
    return joined(parts) + '\n';
}

// Sorts texts by their bytes, unsigned, the way Git orders ref names.
void sortByBytes(std::vector<std::string>& texts);

// Compares ASCII words ignoring letter case. Unicode simple case folding
// maps nothing but 'A'..'Z' onto the letters of the words this program
// compares ("all", "y"), so ASCII folding gives the same answers.
bool equalsIgnoringCase(std::string_view text, std::string_view word) noexcept;

// A decimal integer: an optional '+' or '-' and the digits 0-9 only, within
// the signed 64-bit range. Leading zeros stay decimal. Anything else is
// not a number.
std::optional<std::int64_t> parseDecimal(std::string_view text) noexcept;

// The number right-aligned in a field `width` characters wide; wider
// numbers take the room they need.
std::string padLeft(std::int64_t number, std::size_t width);

// A path as Git shows a file name where core.quotePath is off: as it is,
// unless it holds a control character, a backslash or a double quote;
// then in double quotes, those escaped as C escapes them, so that it
// cannot break the line it is written on or read as another.
std::string quotedPath(std::string_view path);
