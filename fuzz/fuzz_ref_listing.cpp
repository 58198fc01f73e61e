// Holds goneByRefs against a second reading of any ref listing, made
// another way: the listing cut at every NUL, where the pieces alternate
// between a ref (after the previous record's line end) and its upstream.
// Both must confirm the same branches, or both find no whole listing.
// The first line of the input holds the listed names, separated by spaces;
// the rest is the listing.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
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

// What a listing confirms; nothing when it does not parse whole.
std::optional<std::vector<std::string>> expectedGone(const std::vector<std::string>& listed, std::string_view listing) {
    if (listing.empty()) return std::vector<std::string>{};
    const std::vector<std::string_view> pieces = split(listing, '\0');
    // Text without a single field end holds no record, whole or not.
    if (pieces.size() == 1 || pieces.size() % 2 == 0) return std::nullopt;
    std::set<std::string_view> refs;
    std::map<std::string_view, std::string_view> upstreams;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        std::string_view ref = pieces[i];
        if (i > 0 && !takeLineEnd(ref)) return std::nullopt;
        if (ref.empty() || ref.find('\n') != std::string_view::npos) return std::nullopt;
        refs.insert(ref);
        if (ref.starts_with("refs/heads/") && !pieces[i + 1].empty()) {
            upstreams.emplace(ref.substr(11), pieces[i + 1]);
        }
    }
    std::string_view last = pieces.back();
    if (!takeLineEnd(last) || !last.empty()) return std::nullopt;
    std::vector<std::string> gone;
    for (const std::string& name : listed) {
        const auto upstream = upstreams.find(name);
        if (upstream != upstreams.end() && upstream->second.starts_with("refs/") && !refs.contains(upstream->second)) {
            gone.push_back(name);
        }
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
    const Outcome<std::vector<std::string>> gone = goneByRefs(listed, listing);
    const std::optional<std::vector<std::string>> expected = expectedGone(listed, listing);
    if (static_cast<bool>(gone.failure) == expected.has_value()) std::abort();
    if (expected && gone.value != *expected) std::abort();
    return 0;
}
