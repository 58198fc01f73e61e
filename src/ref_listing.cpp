#include "ref_listing.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// One record: the ref, NUL, its upstream or nothing, NUL, then the line
// end Git puts after every record (a carriage return before it where Git
// ends lines that way).
struct Record {
    std::string_view ref;
    std::string_view upstream;
    bool whole = false;  // both fields and the line end are where they belong
};

// The record that begins at `at`, which is moved past it. A record that
// lacks a field or its line end is cut at the next line feed.
Record nextRecord(std::string_view listing, std::size_t& at) {
    Record record;
    const std::size_t refEnd = listing.find('\0', at);
    const std::size_t upstreamEnd = refEnd == std::string_view::npos ? refEnd : listing.find('\0', refEnd + 1);
    if (upstreamEnd != std::string_view::npos) {
        record.ref = listing.substr(at, refEnd - at);
        record.upstream = listing.substr(refEnd + 1, upstreamEnd - refEnd - 1);
        std::string_view rest = listing.substr(upstreamEnd + 1);
        if (rest.starts_with('\r')) rest.remove_prefix(1);
        if (rest.starts_with('\n') && !record.ref.empty() && record.ref.find('\n') == std::string_view::npos) {
            record.whole = true;
            at = listing.size() - rest.size() + 1;
            return record;
        }
    }
    const std::size_t lineFeed = listing.find('\n', at);
    record.ref = listing.substr(at, std::min(refEnd, lineFeed) - at);
    at = lineFeed == std::string_view::npos ? listing.size() : lineFeed + 1;
    return record;
}

}  // namespace

std::vector<std::string> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing) {
    std::unordered_set<std::string_view> existing;
    std::unordered_map<std::string_view, std::string_view> upstreamOf;
    // After a broken record nothing says where the next one begins: an
    // upstream may hold a line feed, so what follows one could be the rest
    // of a value. No later upstream is believed.
    bool aligned = true;
    for (std::size_t at = 0; at < refListing.size();) {
        const Record record = nextRecord(refListing, at);
        aligned = aligned && record.whole;
        // Even a broken record may name a ref that exists; counting it as
        // one can only keep a branch from being taken as gone.
        existing.insert(record.ref);
        if (aligned && record.ref.starts_with(branchRefPrefix) && !record.upstream.empty()) {
            upstreamOf[record.ref.substr(branchRefPrefix.size())] = record.upstream;
        }
    }
    std::vector<std::string> gone;
    for (const std::string& name : listed) {
        const auto upstream = upstreamOf.find(name);
        if (upstream != upstreamOf.end() && !existing.contains(upstream->second)) gone.push_back(name);
    }
    return gone;
}
