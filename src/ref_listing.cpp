#include "ref_listing.h"

#include "text.h"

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
        if (rest.starts_with('\n') && !record.ref.empty() && record.ref.find('\n') == std::string_view::npos) {
            record.whole = true;
            at = listing.size() - rest.size() + 1;
            return record;
        }
    }
    const std::size_t lineFeed = listing.find('\n', at);
    at = lineFeed == std::string_view::npos ? listing.size() : lineFeed + 1;
    return record;
}

// Each prefix of a branch name that a pattern can cover, shortest first:
// the empty one, each folder from the outermost, then the name itself.
// "a/b" gives "", "a", then "a/b". A visit that returns true ends the walk.
template <typename Visit>
void forEachPrefix(std::string_view name, Visit visit) {
    if (visit(name.substr(0, 0))) return;
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
        if (visit(name.substr(0, slash))) return;
    }
    visit(name);
}

}  // namespace

std::vector<std::string> goneByRefs(const std::vector<std::string>& listed, std::string_view trackListing) {
    std::unordered_set<std::string_view> goneNames;
    // After a broken record nothing says where the next one begins, so no
    // later record is believed.
    for (std::size_t at = 0; at < trackListing.size();) {
        const Record record = nextRecord(trackListing, at);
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

std::vector<std::string> coveringPrefixes(const std::vector<std::string>& listed, std::string_view configListing) {
    const std::unordered_set<std::string_view> listedNames(listed.begin(), listed.end());
    // Every prefix that covers a branch to avoid; "" covers them all.
    std::unordered_set<std::string_view> avoided;
    for (const std::string_view setting : split(configListing, '\0')) {
        // Git writes the section and the key in lower case, the branch's
        // name as it is; neither a name nor a key holds a line feed.
        const std::string_view key = setting.substr(0, setting.find('\n'));
        constexpr std::string_view section = "branch.";
        constexpr std::string_view upstreamKey = ".merge";
        if (key.size() <= section.size() + upstreamKey.size() || !key.starts_with(section) ||
            !key.ends_with(upstreamKey)) {
            continue;
        }
        const std::string_view branch = key.substr(section.size(), key.size() - section.size() - upstreamKey.size());
        if (listedNames.contains(branch)) continue;
        forEachPrefix(branch, [&](std::string_view prefix) {
            avoided.insert(prefix);
            return false;
        });
    }
    std::vector<std::string> prefixes;
    std::unordered_set<std::string_view> chosen;
    for (const std::string& name : listed) {
        std::string_view shortest = name;
        forEachPrefix(name, [&](std::string_view prefix) {
            if (avoided.contains(prefix)) return false;
            shortest = prefix;
            return true;
        });
        if (chosen.insert(shortest).second) prefixes.emplace_back(shortest);
    }
    return prefixes;
}

std::vector<std::vector<std::string>> refPatternBatches(const std::vector<std::string>& prefixes,
                                                        std::size_t budget) {
    std::vector<std::vector<std::string>> batches;
    std::size_t used = 0;
    for (const std::string& prefix : prefixes) {
        std::string pattern = std::string(branchRefPrefix) + prefix;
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
