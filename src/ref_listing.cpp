#include "ref_listing.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view refsPrefix = "refs/";

// One record: the ref, NUL, its upstream, NUL, then the line end Git puts
// after every record (a carriage return before it where Git ends lines
// that way).
struct Record {
    std::string_view ref;
    std::string_view upstream;
};

// The record that begins at `at`, which is moved past it; none when the
// text there is not a whole record. A ref is never empty and never holds a
// line feed; an upstream may hold one, read from a configured value.
std::optional<Record> nextRecord(std::string_view listing, std::size_t& at) {
    const std::size_t refEnd = listing.find('\0', at);
    if (refEnd == std::string_view::npos) return std::nullopt;
    const std::size_t upstreamEnd = listing.find('\0', refEnd + 1);
    if (upstreamEnd == std::string_view::npos) return std::nullopt;
    const Record record{listing.substr(at, refEnd - at), listing.substr(refEnd + 1, upstreamEnd - refEnd - 1)};
    if (record.ref.empty() || record.ref.find('\n') != std::string_view::npos) return std::nullopt;
    std::string_view rest = listing.substr(upstreamEnd + 1);
    if (rest.starts_with('\r')) rest.remove_prefix(1);
    if (!rest.starts_with('\n')) return std::nullopt;
    at = listing.size() - rest.size() + 1;
    return record;
}

}  // namespace

std::vector<std::string> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing) {
    std::unordered_set<std::string_view> refs;
    std::unordered_map<std::string_view, std::string_view> upstreams;
    for (std::size_t at = 0; at < refListing.size();) {
        const std::optional<Record> record = nextRecord(refListing, at);
        if (!record) return {};
        refs.insert(record->ref);
        if (record->ref.starts_with(branchRefPrefix) && !record->upstream.empty()) {
            upstreams.emplace(record->ref.substr(branchRefPrefix.size()), record->upstream);
        }
    }
    std::vector<std::string> gone;
    for (const std::string& name : listed) {
        const auto upstream = upstreams.find(name);
        if (upstream != upstreams.end() && upstream->second.starts_with(refsPrefix) &&
            !refs.contains(upstream->second)) {
            gone.push_back(name);
        }
    }
    return gone;
}
