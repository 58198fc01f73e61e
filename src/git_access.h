#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

// Runs `git` with `args` and returns its standard output whole, line ends
// kept. Git's standard error reaches the user's. The output comes in Git's
// plain form (untranslated, uncoloured) since the program reads it.
Outcome<std::string> runGit(const std::vector<std::string>& args);

// Whether the working directory lies inside a Git work tree. Every failure,
// a missing Git included, answers false, and nothing Git says is shown.
bool inGitRepo();

// The name of the checked-out branch, read from what HEAD refers to, which
// no tag, remote branch or branch named "HEAD" can make ambiguous. Fails
// when no branch is checked out (a detached HEAD, on which Git stays
// quiet) and when Git cannot tell (which Git then explains).
Outcome<std::string> currentBranch();

// Prunes the remote-tracking branches, with Git's own progress and
// messages passing through to the user.
Failure fetchPrune();

// How the deletion of one branch went.
struct BranchDeletion {
    bool remains = false;  // the branch still exists afterwards
    // Why Git did not run to its end (not started, killed by a signal),
    // which Git itself cannot have told the user. Empty when Git returned
    // a status, having said why itself, and when it was killed only because
    // the reader of its output went away.
    Failure unexplained;
};

// Deletes one local branch with `git branch -d`, or `-D` when `force`.
// Git's messages pass through to the user.
BranchDeletion deleteBranch(const std::string& name, bool force);

// The branches that a `git branch -vv` listing shows with a gone upstream,
// in ascending byte order.
std::vector<std::string> parseGoneBranches(std::string_view branchVV);

// Those of the `listed` branches (a `git branch -vv` reading) for which
// Git's own refs confirm that an upstream is configured and no longer
// exists, in the same order. The listing alone cannot tell a gone upstream
// from a commit subject that merely looks like one.
Outcome<std::vector<std::string>> confirmGone(const std::vector<std::string>& listed);
