#pragma once

#include <string>
#include <string_view>
#include <vector>

// The branches that a `git branch -vv` listing shows with a gone upstream,
// in ascending byte order.
std::vector<std::string> parseGoneBranches(std::string_view branchVV);
