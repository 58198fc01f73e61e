#include "ref_listing.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "text.h"

namespace {

constexpr std::string_view refsPrefix = "refs/";

// One record of the ref listing: its fields, each ended by NUL, then the
// line end Git puts after every record (a carriage return before it where
// Git ends lines that way).
struct Record {
    std::string_view ref;
    std::string_view upstream;
    std::string_view object;
    std::string_view symref;
};

constexpr std::size_t fieldsPerRecord = 4;

// The record that begins at `at`, which is moved past it; a failure when
// the text there is not a whole record. A ref is never empty and never
// holds a line feed; an upstream may hold one, read from a configured
// value.
Outcome<Record> nextRecord(std::string_view listing, std::size_t& at) {
    std::array<std::string_view, fieldsPerRecord> fields;
    std::size_t fieldStart = at;
    for (std::string_view& field : fields) {
        const std::size_t fieldEnd = listing.find('\0', fieldStart);
        if (fieldEnd == std::string_view::npos) return fail<Record>(Failure::because("its output ends inside a record"));
        field = listing.substr(fieldStart, fieldEnd - fieldStart);
        fieldStart = fieldEnd + 1;
    }
    std::string_view rest = listing.substr(fieldStart);
    if (rest.starts_with('\r')) rest.remove_prefix(1);
    if (rest.empty()) return fail<Record>(Failure::because("its output ends inside a record"));
    const Record record{fields[0], fields[1], fields[2], fields[3]};
    if (record.ref.empty() || record.ref.find('\n') != std::string_view::npos || !rest.starts_with('\n')) {
        return fail<Record>(Failure::because("its output holds a malformed record at byte " + std::to_string(at)));
    }
    at = listing.size() - rest.size() + 1;
    return succeed(record);
}

}  // namespace

Outcome<std::vector<GoneBranch>> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing) {
    std::unordered_set<std::string_view> refs;
    std::unordered_map<std::string_view, Record> branches;
    for (std::size_t at = 0; at < refListing.size();) {
        const Outcome<Record> record = nextRecord(refListing, at);
        if (record.failure) return fail<std::vector<GoneBranch>>(record.failure);
        refs.insert(record.value.ref);
        if (record.value.ref.starts_with(branchRefPrefix)) {
            branches.emplace(record.value.ref.substr(branchRefPrefix.size()), record.value);
        }
    }
    std::vector<GoneBranch> gone;
    for (const std::string& name : listed) {
        const auto branch = branches.find(name);
        if (branch == branches.end()) continue;
        const Record& record = branch->second;
        if (!record.upstream.starts_with(refsPrefix) || refs.contains(record.upstream)) continue;
        const std::string_view aliasOf =
            record.symref.starts_with(branchRefPrefix) ? record.symref.substr(branchRefPrefix.size()) : "";
        gone.push_back({name, std::string(record.object), std::string(aliasOf)});
    }
    return succeed(std::move(gone));
}

Outcome<std::vector<BranchTip>> branchTips(const std::vector<std::string>& names, std::string_view tipListing) {
    std::unordered_map<std::string_view, BranchTip> tips;
    for (const std::string_view line : split(tipListing, '\n')) {
        // A ref name holds no padding, no control character and no line end.
        const std::string_view record = trimGitPadding(line);
        if (record.empty()) continue;
        const std::vector<std::string_view> fields = split(record, '\0');
        if (fields.size() != 3 || fields[0].empty() || fields[1].empty() || !fields[2].starts_with(branchRefPrefix)) {
            return fail<std::vector<BranchTip>>(Failure::because("its output holds a malformed line"));
        }
        const std::string_view name = fields[2].substr(branchRefPrefix.size());
        tips.emplace(name, BranchTip{std::string(name), std::string(fields[0]), std::string(fields[1])});
    }
    std::vector<BranchTip> found;
    for (const std::string& name : names) {
        const auto tip = tips.find(name);
        if (tip != tips.end()) found.push_back(tip->second);
    }
    return succeed(std::move(found));
}
