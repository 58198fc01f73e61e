#include "text.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Every White_Space code point, UTF-8 encoded. Matching whole encodings at
// the ends is exact: UTF-8 resynchronises at every lead byte, so a complete
// sequence at an end is decoded as that code point whatever stands beside it.
constexpr std::array<std::string_view, 25> whiteSpaceEncodings = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85",                                         // U+0085
    "\xC2\xA0",                                         // U+00A0
    "\xE1\x9A\x80",                                     // U+1680
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",     // U+2000..U+200A
    "\xE2\x80\xA8", "\xE2\x80\xA9",                     // U+2028, U+2029
    "\xE2\x80\xAF",                                     // U+202F
    "\xE2\x81\x9F",                                     // U+205F
    "\xE3\x80\x80",                                     // U+3000
};

bool isAsciiWhiteSpace(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Only these lead bytes begin a white space encoding beyond ASCII; checking
// for them first keeps the common case, text that is not white space, short.
bool mayLeadWhiteSpace(char c) noexcept {
    return c == '\xC2' || c == '\xE1' || c == '\xE2' || c == '\xE3';
}

std::size_t leadingWhiteSpace(std::string_view text) noexcept {
    if (text.empty()) return 0;
    if (isAsciiWhiteSpace(text.front())) return 1;
    if (!mayLeadWhiteSpace(text.front())) return 0;
    for (const std::string_view encoding : whiteSpaceEncodings) {
        if (text.starts_with(encoding)) return encoding.size();
    }
    return 0;
}

std::size_t trailingWhiteSpace(std::string_view text) noexcept {
    if (text.empty()) return 0;
    if (isAsciiWhiteSpace(text.back())) return 1;
    // Every encoding beyond ASCII ends in a continuation byte.
    if ((static_cast<unsigned char>(text.back()) & 0xC0) != 0x80) return 0;
    for (const std::string_view encoding : whiteSpaceEncodings) {
        if (text.ends_with(encoding)) return encoding.size();
    }
    return 0;
}

char lowerAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view trim(std::string_view text) noexcept {
    while (const std::size_t size = leadingWhiteSpace(text)) text.remove_prefix(size);
    while (const std::size_t size = trailingWhiteSpace(text)) text.remove_suffix(size);
    return text;
}

bool isGitPadding(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view trimGitPadding(std::string_view text) noexcept {
    while (!text.empty() && isGitPadding(text.front())) text.remove_prefix(1);
    while (!text.empty() && isGitPadding(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

void sortByBytes(std::vector<std::string>& texts) {
    // std::string compares through char_traits<char>, which compares as
    // unsigned char, so bytes above 0x7F sort after ASCII.
    std::sort(texts.begin(), texts.end());
}

bool equalsIgnoringCase(std::string_view text, std::string_view word) noexcept {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

std::optional<std::int64_t> parseDecimal(std::string_view text) noexcept {
    const bool negative = text.starts_with('-');
    std::string_view digits = text;
    if (negative || text.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes the minus sign itself, which keeps INT64_MIN in range.
    const std::string_view number = negative ? text : digits;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    return value;
}

std::string padLeft(std::int64_t number, std::size_t width) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

std::string quotedPath(std::string_view path) {
    const auto needsEscape = [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '"' || c == '\\'; };
    if (std::none_of(path.begin(), path.end(), needsEscape)) return std::string(path);
    constexpr std::string_view lettered = "\a\b\t\n\v\f\r\"\\";
    constexpr std::string_view letters = "abtnvfr\"\\";
    std::string quoted = "\"";
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (!needsEscape(byte)) {
            quoted += c;
        } else if (const std::size_t at = lettered.find(c); at != std::string_view::npos) {
            quoted.append(1, '\\').append(1, letters[at]);
        } else {
            quoted.append(1, '\\').append(1, static_cast<char>('0' + (byte >> 6)));
            quoted.append(1, static_cast<char>('0' + ((byte >> 3) & 7))).append(1, static_cast<char>('0' + (byte & 7)));
        }
    }
    return quoted + "\"";
}

bool isObjectId(std::string_view word) noexcept {
    return (word.size() == 40 || word.size() == 64) && word.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}
