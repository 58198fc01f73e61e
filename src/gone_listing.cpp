/*
 * Cuts the listing into lines and keeps, sorted, the names from those that match the gone layout.
 */
#include "gone_listing.h"

#include <algorithm>

#include "gone_line.h"
#include "text.h"

std::vector<std::string> parseGoneBranches(std::string_view branchVV) {
    std::vector<std::string> branches;
    for (std::size_t start = 0; start <= branchVV.size();) {
        const std::size_t end = std::min(branchVV.find('\n', start), branchVV.size());
        std::string_view line = trimGitPadding(branchVV.substr(start, end - start));
        start = end + 1;
        // Left in place, the star would be taken for the name and the line would not match.
        if (line.starts_with("* ")) line.remove_prefix(2);
        if (const auto name = matchGoneLine(line)) branches.emplace_back(*name);
    }
    sortByBytes(branches);
    return branches;
}
