#include "gone_listing.h"

#include <algorithm>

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

std::vector<std::string> parseGoneBranches(std::string_view branchVV) {
    std::vector<std::string> branches;
    for (std::size_t start = 0; start <= branchVV.size();) {
        const std::size_t end = std::min(branchVV.find('\n', start), branchVV.size());
        const std::string_view raw = branchVV.substr(start, end - start);
        start = end + 1;
        // Git's first column marks a branch checked out in another work
        // tree with "+": Git would refuse to delete it, so it is left out.
        // Read before the padding goes, which would make a branch named
        // "+" look the same.
        if (raw.starts_with("+ ")) continue;
        std::string_view line = trimGitPadding(raw);
        if (line.starts_with("* ")) line.remove_prefix(2);
        if (const auto name = matchGoneLine(line)) branches.emplace_back(*name);
    }
    sortByBytes(branches);
    return branches;
}
