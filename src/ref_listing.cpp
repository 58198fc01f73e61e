#include "ref_listing.h"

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

// The record that begins at `at`, which is moved past it; a failure when
// the text there is not a whole record. A ref is never empty and never
// holds a line feed; an upstream may hold one, read from a configured
// value.
Outcome<Record> nextRecord(std::string_view listing, std::size_t& at) {
    const std::size_t refEnd = listing.find('\0', at);
    const std::size_t upstreamEnd = refEnd == std::string_view::npos ? refEnd : listing.find('\0', refEnd + 1);
    std::string_view rest = upstreamEnd == std::string_view::npos ? std::string_view() : listing.substr(upstreamEnd + 1);
    if (rest.starts_with('\r')) rest.remove_prefix(1);
    if (rest.empty()) return fail<Record>(Failure::because("its output ends inside a record"));
    const Record record{listing.substr(at, refEnd - at), listing.substr(refEnd + 1, upstreamEnd - refEnd - 1)};
    if (record.ref.empty() || record.ref.find('\n') != std::string_view::npos || !rest.starts_with('\n')) {
        return fail<Record>(Failure::because("its output holds a malformed record at byte " + std::to_string(at)));
    }
    at = listing.size() - rest.size() + 1;
    return succeed(record);
}

}  // namespace

Outcome<std::vector<std::string>> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing) {
    std::unordered_set<std::string_view> refs;
    std::unordered_map<std::string_view, std::string_view> upstreams;
    for (std::size_t at = 0; at < refListing.size();) {
        const Outcome<Record> record = nextRecord(refListing, at);
        if (record.failure) return fail<std::vector<std::string>>(record.failure);
        refs.insert(record.value.ref);
        if (record.value.ref.starts_with(branchRefPrefix) && !record.value.upstream.empty()) {
            upstreams.emplace(record.value.ref.substr(branchRefPrefix.size()), record.value.upstream);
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
    return succeed(std::move(gone));
}
