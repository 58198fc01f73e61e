#include "deletions.h"

#include "ref_listing.h"
#include "refused_work.h"
#include "text.h"

namespace {

// Why `branch` must not be handed to Git, if it must not: deleting it would
// delete what nobody saw, a branch gone no more, or what a work tree's HEAD
// leads to (Git refuses a branch checked out, but not an alias of one).
std::optional<KeptBranch> whyNotToDelete(const GoneBranch& branch,
                                         const std::unordered_map<std::string, BranchTip>& tipsNow) {
    const auto found = tipsNow.find(branch.name);
    if (found == tipsNow.end()) return KeptBranch{KeptBranch::vanished, {}};
    const BranchTip& now = found->second;
    if (now.tip.empty()) return KeptBranch{KeptBranch::leadsNowhere, now};
    if (now.leadsTo != branch.leadsTo && !now.leadsTo.empty()) return KeptBranch{KeptBranch::leadsElsewhere, now};
    if (now.leadsTo != branch.leadsTo || now.tip != branch.tip) return KeptBranch{KeptBranch::moved, now};
    if (!now.liveUpstream.empty()) return KeptBranch{KeptBranch::upstreamBack, now};
    if (now.checkedOut.branch.empty()) return {};
    return KeptBranch{KeptBranch::checkedOut, now};
}

std::string keptLine(const std::string& name, const KeptBranch& keptBranch) {
    const std::string changed = "Not deleted: " + name + " changed since it was listed ";
    const CheckedOut& checkedOut = keptBranch.now.checkedOut;
    switch (keptBranch.reason) {
    case KeptBranch::vanished:
        return changed + "(it no longer exists).\n";
    case KeptBranch::moved:
        return changed + "(now at " + keptBranch.now.shortTip + ").\n";
    case KeptBranch::leadsNowhere:
        return changed + "(it now leads nowhere).\n";
    case KeptBranch::leadsElsewhere:
        return changed + "(it now leads to " + shortRefName(keptBranch.now.leadsTo) + ").\n";
    case KeptBranch::upstreamBack:
        return "Not deleted: " + name + "'s upstream " + shortRefName(keptBranch.now.liveUpstream) + " exists again.\n";
    case KeptBranch::checkedOut:
        break;
    }
    const std::string where = quotedPath(checkedOut.worktree);
    if (checkedOut.branch == name) return "Not deleted: " + name + " is checked out at " + where + ".\n";
    return "Not deleted: " + name + " leads to " + checkedOut.branch + ", which is checked out at " + where + ".\n";
}

// Those of `toDelete` that Git was asked to delete.
std::vector<std::string> handedToGit(const std::vector<GoneBranch>& toDelete, const Kept& kept,
                                     const std::vector<std::string>& notAttempted) {
    const std::set<std::string> neverAsked(notAttempted.begin(), notAttempted.end());
    std::vector<std::string> asked;
    for (const GoneBranch& branch : toDelete) {
        if (!kept.contains(branch.name) && !neverAsked.contains(branch.name)) asked.push_back(branch.name);
    }
    return asked;
}

}  // namespace

OrEnding<Kept> keptAfterAll(Git& git, const std::vector<GoneBranch>& toDelete) {
    const Outcome<std::vector<BranchTip>> tips = git.tipsNow(toDelete);
    if (tips.failure) return {{}, endsAs(Ending::checkFailed, tips.failure)};
    std::unordered_map<std::string, BranchTip> tipsNow;
    for (const BranchTip& tip : tips.value) tipsNow.emplace(tip.name, tip);
    Kept kept;
    for (const GoneBranch& branch : toDelete) {
        if (const std::optional<KeptBranch> why = whyNotToDelete(branch, tipsNow)) kept.emplace(branch.name, *why);
    }
    return {std::move(kept), std::nullopt};
}

Deletions deleteChosen(Git& git, const Writer& out, const std::function<bool()>& interrupted,
                       const std::vector<GoneBranch>& toDelete, const Kept& kept, bool force) {
    Deletions deletions;
    const std::vector<std::string> names = namesOf(toDelete);
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string& name = names[index];
        const auto rest = names.begin() + static_cast<std::ptrdiff_t>(index);
        // No Git starts after an interrupt. (A Ctrl-C reached the one that
        // ran as well; a signal sent to the program alone let it finish.)
        if (interrupted()) {
            deletions.notAttempted.assign(rest, names.end());
            break;
        }
        if (const auto keptBranch = kept.find(name); keptBranch != kept.end()) {
            out(Stream::error, keptLine(name, keptBranch->second));
            continue;
        }
        const BranchDeletion deletion = git.deleteBranch(name, force);
        // Where Git ran to its end it has already told the user why; only
        // a Git that did not needs a word from the program.
        if (deletion.unexplained) out(Stream::error, lineOf({"Failed to run", deletion.unexplained.text()}));
        if (deletion.lost) {
            deletions.notAttempted.assign(rest + 1, names.end());
            deletions.lost = true;
            return deletions;
        }
        if (deletion.refused) deletions.refusedByGit.insert(name);
    }
    deletions.interrupted = interrupted();
    return deletions;
}

Ending report(Git& git, const std::vector<GoneBranch>& toDelete, const Kept& kept, const Deletions& deletions,
              const std::string& current, bool force, const std::function<bool()>& interrupted) {
    Ending ending = endsAs(deletions.lost ? Ending::gitLost : Ending::reported);
    ending.notAttempted = deletions.notAttempted;
    ending.interrupted = deletions.interrupted;
    // After a Git that may still run, nothing can be known.
    if (deletions.lost) return ending;
    Outcome<std::vector<std::string>> remaining = git.existingBranches(toDelete);
    // A Ctrl-C reaches the Git that lists as well; listing only reads, so
    // it is asked once more.
    if (remaining.failure && interrupted()) remaining = git.existingBranches(toDelete);
    // An interrupt while the refs were read stops the run as any other.
    ending.interrupted = ending.interrupted || interrupted();
    if (remaining.failure) {
        ending.kind = Ending::reportFailed;
        ending.failure = remaining.failure;
        if (ending.interrupted) ending.notKnownDeleted = handedToGit(toDelete, kept, deletions.notAttempted);
        return ending;
    }
    const std::set<std::string> left(remaining.value.begin(), remaining.value.end());
    std::vector<std::string> refused;
    for (const GoneBranch& branch : toDelete) {
        const std::string& name = branch.name;
        if (!left.contains(name) && !kept.contains(name)) continue;
        ending.notDeleted.push_back(name);
        // The tip is about Git's refusals, not about a Git that could not
        // run or a branch that was kept.
        if (deletions.refusedByGit.contains(name)) refused.push_back(name);
    }
    ending.tip = !refused.empty();
    // Under --force Git refuses nothing for want of a merge; after an
    // interrupt the user wants the run over.
    if (refused.empty() || force || ending.interrupted) return ending;
    const Outcome<WorkEvidence> work = git.workOf(refused);
    // Its Git got the interrupt too, so a failure is no news.
    if (interrupted()) {
        ending.interrupted = true;
        return ending;
    }
    if (work.failure) {
        ending.workUnknown = work.failure;
    } else {
        ending.whereWorkIs = whereWorkIs(work.value, current);
    }
    return ending;
}
