#include "ref_listing.h"

#include <unordered_set>

namespace {

constexpr std::string_view goneTrack = "[gone]";

// One record: the ref, NUL, its tracking state, NUL, then the line end Git
// puts after every record (a carriage return before it where Git ends
// lines that way).
struct Record {
    std::string_view ref;
    std::string_view track;
    bool whole = false;  // both fields and the line end are where they belong
};

// The record that begins at `at`, which is moved past it. A record that
// lacks a field or its line end is cut at the next line feed.
Record nextRecord(std::string_view listing, std::size_t& at) {
    Record record;
    const std::size_t refEnd = listing.find('\0', at);
    const std::size_t trackEnd = refEnd == std::string_view::npos ? refEnd : listing.find('\0', refEnd + 1);
    if (trackEnd != std::string_view::npos) {
        record.ref = listing.substr(at, refEnd - at);
        record.track = listing.substr(refEnd + 1, trackEnd - refEnd - 1);
        std::string_view rest = listing.substr(trackEnd + 1);
        if (rest.starts_with('\r')) rest.remove_prefix(1);
        const bool oneLine = record.ref.find('\n') == std::string_view::npos &&
                             record.track.find('\n') == std::string_view::npos;
        if (rest.starts_with('\n') && !record.ref.empty() && oneLine) {
            record.whole = true;
            at = listing.size() - rest.size() + 1;
            return record;
        }
    }
    const std::size_t lineFeed = listing.find('\n', at);
    at = lineFeed == std::string_view::npos ? listing.size() : lineFeed + 1;
    return record;
}

}  // namespace

std::vector<std::string> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing) {
    std::unordered_set<std::string_view> goneNames;
    // After a broken record nothing says where the next one begins, so no
    // later record is believed.
    for (std::size_t at = 0; at < refListing.size();) {
        const Record record = nextRecord(refListing, at);
        if (!record.whole) break;
        if (record.ref.starts_with(branchRefPrefix) && record.track == goneTrack) {
            goneNames.insert(record.ref.substr(branchRefPrefix.size()));
        }
    }
    std::vector<std::string> gone;
    for (const std::string& name : listed) {
        if (goneNames.contains(name)) gone.push_back(name);
    }
    return gone;
}

std::vector<std::vector<std::string>> refPatternBatches(const std::vector<std::string>& names, std::size_t budget) {
    std::vector<std::vector<std::string>> batches;
    std::size_t used = 0;
    for (const std::string& name : names) {
        std::string pattern = std::string(branchRefPrefix) + name;
        const std::size_t cost = pattern.size() + 1;
        if (batches.empty() || used + cost > budget) {
            batches.emplace_back();
            used = 0;
        }
        batches.back().push_back(std::move(pattern));
        used += cost;
    }
    return batches;
}
