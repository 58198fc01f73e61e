#pragma once

#include <string>
#include <vector>

// The branches a run lists, chooses and checks again, as the listing, the
// run and the Git interface all speak of them.

// A listed branch that Git's refs confirm gone, as it was when listed.
struct GoneBranch {
    std::string name;
    std::string tip;  // the id of the commit it pointed at
    // For a symbolic ref, to a local branch or to any other ref, the full
    // name of the ref its chain ends at; empty otherwise. Deleting what it
    // leads to can leave it behind, leading nowhere.
    std::string leadsTo = {};
    // This work tree stands on it or on where its aliases lead (HEAD may
    // reach its branch through any of them: which ones, Git tells only
    // from 2.40 on), or is rebasing or bisecting it.
    bool checkedOutHere = false;
};

// Where a branch, or the branch its chain of symbolic refs ends at, is
// checked out. Empty when no work tree stands on either.
struct CheckedOut {
    std::string branch;    // the branch a work tree's HEAD ends at
    std::string worktree;  // that work tree's folder
};

// A local branch as Git's refs hold it now.
struct BranchTip {
    std::string name;
    std::string tip;       // the id of its commit; empty for a symbolic ref that leads nowhere
    std::string shortTip;  // that id as Git abbreviates it
    std::string leadsTo;   // as in `GoneBranch`
    // Its upstream's full name where one is configured and exists.
    std::string liveUpstream = {};
    CheckedOut checkedOut = {};
};

// The names of `branches`, in the same order.
inline std::vector<std::string> namesOf(const std::vector<GoneBranch>& branches) {
    std::vector<std::string> names;
    for (const GoneBranch& branch : branches) names.push_back(branch.name);
    return names;
}
