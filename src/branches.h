#pragma once

#include <string>

// A listed branch that Git's refs confirm gone, as it was when listed.
struct GoneBranch {
    std::string name;
    std::string tip;  // the id of the commit it pointed at
    // For a branch that is a symbolic ref to a local branch, the name of
    // the branch its chain of symbolic refs ends at; empty otherwise.
    std::string aliasOf;
    // Whether it is a symbolic ref, to a local branch or to any other ref:
    // deleting what it leads to can leave it behind, leading nowhere.
    bool symbolic = false;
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
    std::string tip;       // the id of its commit
    std::string shortTip;  // that id as Git abbreviates it
    CheckedOut checkedOut;
};
