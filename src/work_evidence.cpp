#include "work_evidence.h"

#include <algorithm>
#include <unordered_map>

#include "change_ids.h"
#include "commit_graph.h"
#include "git_access.h"
#include "ref_listing.h"
#include "text.h"

namespace {

Outcome<CommitGraph> graphOf(const GitReader& git, const std::vector<std::string>& args,
                             std::optional<std::string> input = std::nullopt) {
    const Outcome<std::string> listed = git(args, std::move(input));
    if (listed.failure) return fail<CommitGraph>(listed.failure);
    Outcome<CommitGraph> graph = CommitGraph::parse(listed.value);
    if (graph.failure) return fail<CommitGraph>(gitFailure(args, graph.failure));
    return graph;
}

// One branch against one history it may have been merged into.
struct Against {
    bool inHistory = false;  // its tip is in that history
    OwnCommits own;          // what it holds that the history lacks, in the walk's numbers
    bool beyondBound = false;
    std::optional<std::size_t> mergeBase;  // the one best, as a position among the candidates
    std::size_t wholeChange = 0;           // where there is one: the number of the change since it
    bool changesIn = false;
};

// A history the refused branches are compared with: that of `tip`.
struct History {
    std::string tip;
    CommitGraph walk;    // the refused branches' commits it lacks
    CommitGraph window;  // its newest commits, each before its parents
    std::vector<std::size_t> candidates;  // the window's commits that a refused branch grew from
    std::optional<Ancestry> ancestry;
    std::vector<Against> branches;        // by the refused branch's position
    std::vector<std::size_t> sinceBases;  // the window's commits, not merges, past some merge base
};

std::string walkInput(const std::vector<std::optional<std::string>>& tips, const std::string& extra,
                      const std::string& history) {
    std::string input;
    for (const std::optional<std::string>& tip : tips) {
        if (tip) input += *tip + "\n";
    }
    if (!extra.empty()) input += extra + "\n";
    return input + "^" + history + "\n";
}

// Which commits each branch holds that `history.tip` lacks, from one walk
// of all of them.
Failure walkAgainst(const GitReader& git, History& history, const std::vector<std::optional<std::string>>& tips,
                    const std::string& extra = {}) {
    Outcome<CommitGraph> walk =
        graphOf(git, {"rev-list", "--parents", "--stdin"}, walkInput(tips, extra, history.tip));
    if (walk.failure) return walk.failure;
    history.walk = std::move(walk.value);
    OwnCommitsFinder finder(history.walk);
    history.branches.assign(tips.size(), {});
    for (std::size_t branch = 0; branch < tips.size(); ++branch) {
        if (!tips[branch]) continue;
        const std::optional<std::size_t> tip = history.walk.find(*tips[branch]);
        if (!tip) {
            history.branches[branch].inHistory = true;
            continue;
        }
        history.branches[branch].own = finder.from(*tip);
    }
    return {};
}

// The one best merge base of each branch that has one within the window.
// Its boundary holds every commit that the branch shares with the history
// and no descendant of it does, so the best are those of the boundary that
// no other commit of it descends from.
void findMergeBases(History& history, const std::vector<std::optional<std::string>>& asked) {
    std::unordered_map<std::size_t, std::size_t> positionOf;
    std::vector<std::vector<std::size_t>> basesOf(history.branches.size());
    for (std::size_t branch = 0; branch < history.branches.size(); ++branch) {
        Against& against = history.branches[branch];
        if (!asked[branch] || against.inHistory) continue;
        for (const std::size_t shared : against.own.boundary) {
            const std::optional<std::size_t> inWindow = history.window.find(history.walk.idOf(shared));
            if (!inWindow) {
                against.beyondBound = true;
                break;
            }
            const auto [found, added] = positionOf.emplace(*inWindow, history.candidates.size());
            if (added) history.candidates.push_back(*inWindow);
            basesOf[branch].push_back(found->second);
        }
    }
    history.ancestry.emplace(history.window, history.candidates);
    const Ancestry& ancestry = *history.ancestry;
    for (std::size_t branch = 0; branch < history.branches.size(); ++branch) {
        Against& against = history.branches[branch];
        if (against.beyondBound || basesOf[branch].empty()) continue;
        std::vector<std::size_t> best;
        for (const std::size_t base : basesOf[branch]) {
            bool below = false;
            for (const std::size_t other : basesOf[branch]) {
                below = below || (other != base && ancestry.reaches(other, history.candidates[base]));
            }
            if (!below) best.push_back(base);
        }
        // Two best merge bases leave "its change since the merge base" without
        // one meaning.
        if (best.size() != 1) continue;
        // Past the window, a commit not below the merge base could hold the
        // change; unless each commit past it is below, nothing is claimed.
        for (std::size_t past = history.window.listedCount(); past < history.window.size(); ++past) {
            if (!ancestry.reaches(best.front(), past)) against.beyondBound = true;
        }
        if (!against.beyondBound) against.mergeBase = best.front();
    }
}

// The changes whose patch ids tell whether the branches' work is in the
// histories, each commit asked once. A commit that `git diff-tree --stdin`
// was shown against another keeps that one as its parent for the rest of
// the run, so every commit alone comes before every change between two.
class ChangesToCompare {
public:
    void commit(const std::string& id) {
        if (singles_.emplace(id, commits_.size()).second) commits_.push_back({id, {}});
    }
    // The number of the change from `base` to `tip`, for `changeBetween`.
    std::size_t between(const std::string& base, const std::string& tip) {
        betweens_.push_back({tip, base});
        return betweens_.size() - 1;
    }
    std::vector<Change> changes() const {
        std::vector<Change> all = commits_;
        all.insert(all.end(), betweens_.begin(), betweens_.end());
        return all;
    }
    // Their positions among `changes()`.
    std::size_t ofCommit(const std::string& id) const { return singles_.at(id); }
    std::size_t changeBetween(std::size_t number) const { return commits_.size() + number; }

private:
    std::vector<Change> commits_;
    std::vector<Change> betweens_;
    std::unordered_map<std::string, std::size_t> singles_;
};

void askForChanges(History& history, const std::vector<std::optional<std::string>>& tips, ChangesToCompare& asked) {
    std::vector<std::size_t> bases;
    for (std::size_t branch = 0; branch < history.branches.size(); ++branch) {
        Against& against = history.branches[branch];
        if (!against.mergeBase) continue;
        bases.push_back(*against.mergeBase);
        against.wholeChange = asked.between(history.window.idOf(history.candidates[*against.mergeBase]), *tips[branch]);
        if (against.own.holdsMerge) continue;
        for (const std::size_t commit : against.own.commits) asked.commit(history.walk.idOf(commit));
    }
    if (bases.empty()) return;
    const Ancestry::Mask allBases = history.ancestry->maskOf(bases);
    for (std::size_t commit = 0; commit < history.window.listedCount(); ++commit) {
        if (history.window.isMerge(commit) || history.ancestry->allReach(allBases, commit)) continue;
        asked.commit(history.window.idOf(commit));
        history.sinceBases.push_back(commit);
    }
}

// Whether each branch's changes are in the history, by patch ids.
void compareChanges(History& history, const ChangesToCompare& asked, const std::vector<ChangeId>& ids) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> byPatch;
    for (const std::size_t commit : history.sinceBases) {
        const ChangeId& id = ids[asked.ofCommit(history.window.idOf(commit))];
        if (!id.patchId.empty()) byPatch[id.patchId].push_back(commit);
    }
    for (Against& against : history.branches) {
        if (!against.mergeBase) continue;
        const Ancestry& ancestry = *history.ancestry;
        const auto since = [&](const ChangeId& change) {
            if (change.empty) return true;
            const auto found = byPatch.find(change.patchId);
            if (found == byPatch.end()) return false;
            for (const std::size_t commit : found->second) {
                const bool same = ids[asked.ofCommit(history.window.idOf(commit))].exactly == change.exactly;
                if (same && !ancestry.reaches(*against.mergeBase, commit)) return true;
            }
            return false;
        };
        bool eachCommit = !against.own.holdsMerge;
        for (const std::size_t commit : against.own.commits) {
            eachCommit = eachCommit && since(ids[asked.ofCommit(history.walk.idOf(commit))]);
        }
        against.changesIn = since(ids[asked.changeBetween(against.wholeChange)]) || eachCommit;
    }
}

}  // namespace

Outcome<WorkEvidence> gatherWork(const GitReader& git, const std::vector<std::string>& refused) {
    const std::vector<std::string> listingArgs{"for-each-ref", std::string(workListingFormat),
                                               std::string(branchRefPrefix), std::string(remoteRefPrefix)};
    const Outcome<std::string> listing = git(listingArgs, std::nullopt);
    if (listing.failure) return fail<WorkEvidence>(listing.failure);
    const Outcome<WorkRefs> refs = workRefs(refused, listing.value);
    if (refs.failure) return fail<WorkEvidence>(gitFailure(listingArgs, refs.failure));
    // A branch or tag named "HEAD" would make Git warn at each use of it.
    const std::vector<std::string> headArgs{"-c", "core.warnAmbiguousRefs=false", "rev-parse", "--verify", "HEAD^{commit}"};
    const Outcome<std::string> head = git(headArgs, std::nullopt);
    if (head.failure) return fail<WorkEvidence>(head.failure);

    History current;
    current.tip = std::string(trimGitPadding(head.value));
    if (const Failure failed = walkAgainst(git, current, refs.value.tips, refs.value.upstreamTip)) {
        return fail<WorkEvidence>(failed);
    }
    WorkEvidence evidence;
    // The branches whose work is not plainly in HEAD's history.
    std::vector<std::optional<std::string>> open(refused.size());
    for (std::size_t branch = 0; branch < refused.size(); ++branch) {
        if (!current.branches[branch].inHistory) open[branch] = refs.value.tips[branch];
    }
    // The histories they may have been merged into instead, in the order
    // their rules are asked.
    History upstream;
    upstream.tip = refs.value.upstreamTip;
    History defaultBranch;
    defaultBranch.tip = refs.value.defaultTip;
    const bool behind = !upstream.tip.empty() && current.walk.find(upstream.tip);
    if (behind) evidence.upstream = shortRefName(refs.value.upstreamRef);
    const bool otherDefault = !defaultBranch.tip.empty() && refs.value.defaultRef != refs.value.upstreamRef;
    if (otherDefault) evidence.defaultBranch = shortRefName(refs.value.defaultRef);
    std::vector<History*> histories{&current};
    const std::string windowCount = std::string("--max-count=").append(std::to_string(comparedHistory));
    if (behind) histories.push_back(&upstream);
    if (otherDefault) histories.push_back(&defaultBranch);

    if (std::any_of(open.begin(), open.end(), [](const auto& tip) { return tip.has_value(); })) {
        ChangesToCompare asked;
        for (History* history : histories) {
            if (history != &current) {
                if (const Failure failed = walkAgainst(git, *history, open)) return fail<WorkEvidence>(failed);
            }
            Outcome<CommitGraph> window = graphOf(git, {"rev-list", "--parents", "--topo-order", windowCount, history->tip});
            if (window.failure) return fail<WorkEvidence>(window.failure);
            history->window = std::move(window.value);
            findMergeBases(*history, open);
            askForChanges(*history, open, asked);
        }
        if (const std::vector<Change> changes = asked.changes(); !changes.empty()) {
            // Binary files in full, so that two binary changes never pass
            // for one; as the patch ids of plumbing, whatever the user's
            // diff settings.
            const std::vector<std::string> diffArgs{"diff-tree", "--stdin", "-p", "--binary", "--always", "--no-renames"};
            const Outcome<std::string> diffs = git(diffArgs, diffTreeInput(changes));
            if (diffs.failure) return fail<WorkEvidence>(diffs.failure);
            const std::vector<std::string> patchIdArgs{"patch-id", "--stable"};
            const Outcome<std::string> patchIds = git(patchIdArgs, diffs.value);
            if (patchIds.failure) return fail<WorkEvidence>(patchIds.failure);
            const Outcome<std::vector<ChangeId>> ids = changeIds(changes, diffs.value, patchIds.value);
            if (ids.failure) return fail<WorkEvidence>(gitFailure(patchIdArgs, ids.failure));
            for (History* history : histories) compareChanges(*history, asked, ids.value);
        }
    }

    // Whether the branch was merged into `history`; a branch that was not
    // compared with it is in HEAD's history already.
    const auto mergedInto = [](const History& history, std::size_t branch) {
        const std::vector<Against>& against = history.branches;
        return branch < against.size() && (against[branch].inHistory || against[branch].changesIn);
    };
    for (std::size_t branch = 0; branch < refused.size(); ++branch) {
        if (!refs.value.tips[branch]) continue;
        const Against& inHead = current.branches[branch];
        evidence.branches.push_back({refused[branch], inHead.own.commits.size(), inHead.beyondBound, inHead.changesIn,
                                     behind && mergedInto(upstream, branch),
                                     otherDefault && mergedInto(defaultBranch, branch)});
    }
    return succeed(std::move(evidence));
}
