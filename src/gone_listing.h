#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line layout of `git branch -vv` that marks a branch whose upstream is
// gone, in Perl-like syntax. `matchGoneLine` implements exactly this
// pattern; the tests hold the two against each other.
inline constexpr std::string_view goneLinePattern = R"(^\s*([^\s]+)\s+[0-9a-f]+\s+\[[^\]]*: gone\])";

// The branch name that `goneLinePattern` captures in `line`, if it matches.
// One pass over the line, no recursion, so a commit subject of any length
// costs time in proportion to its length and nothing more.
std::optional<std::string_view> matchGoneLine(std::string_view line) noexcept;

// The branches that a `git branch -vv` listing shows with a gone upstream,
// in ascending byte order.
std::vector<std::string> parseGoneBranches(std::string_view branchVV);
