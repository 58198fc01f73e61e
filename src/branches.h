#pragma once

#include <string>

// A listed branch that Git's refs confirm gone, as it was when listed.
struct GoneBranch {
    std::string name;
    std::string tip;  // the id of the commit it pointed at
    // For a branch that is a symbolic ref to a local branch, the name of
    // the branch its chain of symbolic refs ends at; empty otherwise.
    std::string aliasOf;
};

// A local branch as Git's refs hold it now.
struct BranchTip {
    std::string name;
    std::string tip;       // the id of its commit
    std::string shortTip;  // that id as Git abbreviates it
};
