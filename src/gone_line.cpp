#include "gone_line.h"

#include "text.h"

namespace {

bool isLowerHex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Moves `at` past the longest run of characters that satisfy `belongs` and
// tells whether the run was non-empty. Each quantified part of the pattern
// is followed by a character its own class excludes, so the longest run is
// the only one that can lead to a match: no backtracking is needed.
template <typename Predicate>
bool skipRun(std::string_view line, std::size_t& at, Predicate belongs) noexcept {
    const std::size_t start = at;
    while (at < line.size() && belongs(line[at])) ++at;
    return at > start;
}

}  // namespace

std::optional<std::string_view> matchGoneLine(std::string_view line) noexcept {
    // `\s` of the pattern is exactly Git's padding: vertical tab is not among it.
    constexpr auto notSpace = [](char c) noexcept { return !isGitPadding(c); };
    std::size_t at = 0;
    skipRun(line, at, isGitPadding);
    const std::size_t nameStart = at;
    if (!skipRun(line, at, notSpace)) return std::nullopt;
    const std::string_view name = line.substr(nameStart, at - nameStart);
    if (!skipRun(line, at, isGitPadding) || !skipRun(line, at, isLowerHex) ||
        !skipRun(line, at, isGitPadding)) {
        return std::nullopt;
    }
    if (at == line.size() || line[at] != '[') return std::nullopt;
    // The bracket's contents end at its first ']' and must end in ": gone".
    const std::size_t close = line.find(']', at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (!line.substr(at + 1, close - at - 1).ends_with(": gone")) return std::nullopt;
    return name;
}
