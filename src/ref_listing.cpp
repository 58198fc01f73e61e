#include "ref_listing.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "text.h"

namespace {

constexpr std::string_view refsPrefix = "refs/";

// What a field of a listing holds for "this work tree's HEAD ends here".
constexpr std::string_view thisHead = "*";

Failure malformedAt(std::size_t at) {
    return Failure::because("its output holds a malformed record at byte " + std::to_string(at));
}

template <std::size_t Count>
using Fields = std::array<std::string_view, Count>;

// The record that begins at `at`, which is moved past it: `Count` fields,
// each ended by NUL, then the line end Git puts after every record (a
// carriage return before it where Git ends lines that way). A failure when
// the text there is not a whole record. The first field, a ref, is never
// empty and never holds a line feed; the others may hold one, read from a
// configured value or a path.
template <std::size_t Count>
Outcome<Fields<Count>> nextRecord(std::string_view listing, std::size_t& at) {
    Fields<Count> fields;
    std::size_t fieldStart = at;
    for (std::string_view& field : fields) {
        const std::size_t fieldEnd = listing.find('\0', fieldStart);
        if (fieldEnd == std::string_view::npos) {
            return fail<Fields<Count>>(Failure::because("its output ends inside a record"));
        }
        field = listing.substr(fieldStart, fieldEnd - fieldStart);
        fieldStart = fieldEnd + 1;
    }
    std::string_view rest = listing.substr(fieldStart);
    if (rest.starts_with('\r')) rest.remove_prefix(1);
    if (rest.empty()) return fail<Fields<Count>>(Failure::because("its output ends inside a record"));
    const std::string_view ref = fields[0];
    if (ref.empty() || ref.find('\n') != std::string_view::npos || !rest.starts_with('\n')) {
        return fail<Fields<Count>>(malformedAt(at));
    }
    at = listing.size() - rest.size() + 1;
    return succeed(fields);
}

// Every record of a listing by its ref, the first where a ref comes twice;
// a failure when the listing does not parse whole, or `wellFormed` finds
// a record that is not.
template <std::size_t Count, typename Check>
Outcome<std::unordered_map<std::string_view, Fields<Count>>> recordsByRef(std::string_view listing, Check wellFormed) {
    std::unordered_map<std::string_view, Fields<Count>> records;
    for (std::size_t at = 0; at < listing.size();) {
        const std::size_t start = at;
        const Outcome<Fields<Count>> record = nextRecord<Count>(listing, at);
        if (record.failure) return fail<decltype(records)>(record.failure);
        if (!wellFormed(record.value)) return fail<decltype(records)>(malformedAt(start));
        records.emplace(record.value[0], record.value);
    }
    return succeed(std::move(records));
}

std::string branchRef(std::string_view name) {
    return std::string(branchRefPrefix).append(name);
}

// Where the chain of the ref `ref` ends: `symref`, or `ref` itself.
std::string_view chainEnd(std::string_view ref, std::string_view symref) {
    return symref.empty() ? ref : symref;
}

// The claim on the branch `ref` or on the ref `end` its chain ends at,
// this work tree's first; none when no work tree claims either.
const WorkTreeClaim* claimOn(const std::vector<WorkTreeClaim>& claims, std::string_view ref, std::string_view end) {
    const WorkTreeClaim* found = nullptr;
    for (const WorkTreeClaim& claim : claims) {
        if (claim.ref != ref && claim.ref != end) continue;
        if (claim.here) return &claim;
        if (found == nullptr) found = &claim;
    }
    return found;
}

}  // namespace

Outcome<std::vector<GoneBranch>> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing,
                                            const std::vector<WorkTreeClaim>& claims) {
    enum { ref, upstream, object, symref, worktree, head, count };
    const auto records = recordsByRef<count>(refListing, [](const Fields<count>&) { return true; });
    if (records.failure) return fail<std::vector<GoneBranch>>(records.failure);
    const auto& refs = records.value;
    std::vector<GoneBranch> gone;
    for (const std::string& name : listed) {
        // Git reads the upstream of "HEAD" as that of the checked-out
        // branch, so its own cannot be told.
        if (name == "HEAD") continue;
        const auto branch = refs.find(branchRef(name));
        if (branch == refs.end()) continue;
        const Fields<count>& record = branch->second;
        if (!record[upstream].starts_with(refsPrefix) || refs.contains(record[upstream])) continue;
        const std::string_view endRef = chainEnd(branch->first, record[symref]);
        const auto end = refs.find(endRef);
        const WorkTreeClaim* claim = claimOn(claims, branch->first, endRef);
        const bool here = (end != refs.end() && end->second[head] == thisHead) || (claim != nullptr && claim->here);
        const bool elsewhere = (end != refs.end() && !end->second[worktree].empty()) || claim != nullptr;
        if (elsewhere && !here) continue;
        gone.push_back({name, std::string(record[object]), std::string(record[symref]), here});
    }
    return succeed(std::move(gone));
}

Outcome<std::vector<BranchTip>> branchTips(const std::vector<std::string>& names, std::string_view tipListing,
                                           const std::vector<WorkTreeClaim>& claims) {
    enum { ref, object, shortObject, symref, worktree, upstream, count };
    const auto records = recordsByRef<count>(tipListing, [](const Fields<count>& record) {
        return !record[object].empty() && !record[shortObject].empty() && record[ref].starts_with(refsPrefix);
    });
    if (records.failure) return fail<std::vector<BranchTip>>(records.failure);
    const auto& branches = records.value;
    std::vector<BranchTip> found;
    for (const std::string& name : names) {
        const auto branch = branches.find(branchRef(name));
        if (branch == branches.end()) continue;
        const Fields<count>& record = branch->second;
        BranchTip tip{name, std::string(record[object]), std::string(record[shortObject]), std::string(record[symref])};
        if (branches.contains(record[upstream])) tip.liveUpstream = record[upstream];
        const std::string_view endRef = chainEnd(branch->first, record[symref]);
        const auto end = branches.find(endRef);
        if (end != branches.end() && !end->second[worktree].empty()) {
            tip.checkedOut = {shortRefName(endRef), std::string(end->second[worktree])};
        } else if (const WorkTreeClaim* claim = claimOn(claims, branch->first, endRef)) {
            tip.checkedOut = {shortRefName(claim->ref), claim->worktree};
        }
        found.push_back(std::move(tip));
    }
    return succeed(std::move(found));
}

Outcome<WorkRefs> workRefs(const std::vector<std::string>& names, std::string_view workListing) {
    enum { ref, object, symref, upstream, remote, head, count };
    const auto records = recordsByRef<count>(workListing, [](const Fields<count>& record) {
        return !record[object].empty() && record[ref].starts_with(refsPrefix);
    });
    if (records.failure) return fail<WorkRefs>(records.failure);
    const auto& refs = records.value;
    WorkRefs found;
    for (const std::string& name : names) {
        const auto branch = refs.find(branchRef(name));
        const bool plain = branch != refs.end() && branch->second[symref].empty();
        found.tips.push_back(plain ? std::optional<std::string>(branch->second[object]) : std::nullopt);
    }
    // `git fetch` prunes the remote of the checked-out branch, or "origin".
    std::string_view fetched = "origin";
    for (const auto& [name, record] : refs) {
        if (record[head] != thisHead) continue;
        found.upstreamRef = record[upstream];
        if (const auto target = refs.find(record[upstream]); target != refs.end()) {
            found.upstreamTip = target->second[object];
        }
        if (!record[remote].empty()) fetched = record[remote];
    }
    const auto remoteHead = refs.find(std::string(remoteRefPrefix).append(fetched).append("/HEAD"));
    if (remoteHead != refs.end() && !remoteHead->second[symref].empty()) {
        found.defaultRef = remoteHead->second[symref];
        found.defaultTip = remoteHead->second[object];
    }
    return succeed(std::move(found));
}

std::string shortRefName(std::string_view ref) {
    for (const std::string_view prefix : {remoteRefPrefix, branchRefPrefix}) {
        if (ref.starts_with(prefix)) return std::string(ref.substr(prefix.size()));
    }
    return std::string(ref);
}
