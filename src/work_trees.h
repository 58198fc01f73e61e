#pragma once

#include <string>
#include <string_view>
#include <vector>

// The folders where Git keeps a repository's state, as `git rev-parse
// --git-dir --git-common-dir` prints them: this work tree's own, and the
// one all work trees share, which holds each linked work tree's own under
// "worktrees/". Either empty where Git did not say.
struct GitFolders {
    std::string gitDir;
    std::string commonDir;
};

// A ref that a work tree stands on where Git's ref listing does not show
// it: a branch being rebased or bisected there (HEAD is detached
// meanwhile, yet Git refuses to delete it), or what the HEAD of a linked
// work tree leads to through aliases when that is no local branch.
struct WorkTreeClaim {
    std::string ref;       // its full name
    std::string worktree;  // the work tree's folder
    bool here = false;     // that work tree is this one
};

// The local branches that any work tree of the repository is rebasing or
// bisecting, as Git's own state files say: no Git command tells it of
// another work tree. Files that cannot be read say nothing.
std::vector<WorkTreeClaim> branchesInProgress(const GitFolders& folders);

// Whether the repository has a linked work tree: only then can a HEAD lead
// through an alias somewhere the ref listing does not show.
bool hasLinkedWorkTrees(const GitFolders& folders);

// What `git worktree list --porcelain` says each work tree's HEAD leads to,
// where that is a ref outside "refs/heads/", which the ref listing marks no
// work tree on.
std::vector<WorkTreeClaim> headsOutsideBranches(std::string_view porcelain);
