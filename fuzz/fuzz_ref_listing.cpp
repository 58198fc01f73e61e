// Holds goneByRefs against a second reading of any ref listing, made
// another way: the listing cut at every NUL, where the pieces come in
// sixes: a ref (after the previous record's line end), its upstream, its
// object, the ref its symbolic chain ends at, the folder of a work tree
// that stands on it and "*" where that is this one.
// Both must confirm the same branches, or both find no whole listing.
// The first line of the input holds the listed names, separated by spaces;
// the rest is the listing.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ref_listing.h"
#include "text.h"

namespace {

// A line end, with a carriage return before it or not, taken off the
// front of `piece`; false when it has none.
bool takeLineEnd(std::string_view& piece) {
    if (piece.starts_with('\r')) piece.remove_prefix(1);
    if (!piece.starts_with('\n')) return false;
    piece.remove_prefix(1);
    return true;
}

// A gone branch as one comparable text: its name, commit, the ref its
// chain ends at and whether this work tree stands there.
std::string described(std::string_view name, std::string_view tip, std::string_view leadsTo, bool here) {
    return std::string(name) + '\0' + std::string(tip) + '\0' + std::string(leadsTo) + (here ? "\0here" : "");
}

// What a listing confirms; nothing when it does not parse whole.
std::optional<std::vector<std::string>> expectedGone(const std::vector<std::string>& listed, std::string_view listing) {
    if (listing.empty()) return std::vector<std::string>{};
    const std::vector<std::string_view> pieces = split(listing, '\0');
    // Text without a single field end holds no record, whole or not.
    if (pieces.size() == 1 || pieces.size() % 6 != 1) return std::nullopt;
    // Of every ref, the first record's work tree and whether it is this one.
    std::map<std::string_view, std::array<std::string_view, 2>> refs;
    // Of each branch: its upstream, object, symbolic ref's end, work tree
    // and whether that is this one; the first record of a branch counts.
    std::map<std::string_view, std::array<std::string_view, 5>> branches;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 6) {
        std::string_view ref = pieces[i];
        if (i > 0 && !takeLineEnd(ref)) return std::nullopt;
        if (ref.empty() || ref.find('\n') != std::string_view::npos) return std::nullopt;
        refs.emplace(ref, std::array{pieces[i + 4], pieces[i + 5]});
        if (ref.starts_with("refs/heads/")) {
            branches.emplace(ref.substr(11), std::array{pieces[i + 1], pieces[i + 2], pieces[i + 3], pieces[i + 4], pieces[i + 5]});
        }
    }
    std::string_view last = pieces.back();
    if (!takeLineEnd(last) || !last.empty()) return std::nullopt;
    std::vector<std::string> gone;
    for (const std::string& name : listed) {
        const auto branch = branches.find(name);
        if (name == "HEAD" || branch == branches.end()) continue;
        const auto& [upstream, tip, symref, worktree, head] = branch->second;
        if (!upstream.starts_with("refs/") || refs.contains(upstream)) continue;
        // Where the chain ends, this or another work tree may stand.
        const auto end = refs.find(symref.empty() ? "refs/heads/" + name : std::string(symref));
        const bool here = end != refs.end() && end->second[1] == "*";
        if (end != refs.end() && !end->second[0].empty() && !here) continue;
        gone.push_back(described(name, tip, symref, here));
    }
    return gone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    std::vector<std::string> listed;
    for (const std::string_view name : split(input.substr(0, lineEnd), ' ')) listed.emplace_back(name);
    const std::string_view listing = input.substr(std::min(lineEnd + 1, input.size()));
    const Outcome<std::vector<GoneBranch>> gone = goneByRefs(listed, listing);
    const std::optional<std::vector<std::string>> expected = expectedGone(listed, listing);
    if (static_cast<bool>(gone.failure) == expected.has_value()) std::abort();
    std::vector<std::string> found;
    for (const GoneBranch& branch : gone.value) {
        found.push_back(described(branch.name, branch.tip, branch.leadsTo, branch.checkedOutHere));
    }
    if (expected && found != *expected) std::abort();
    return 0;
}
