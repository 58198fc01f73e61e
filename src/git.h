#pragma once

#include <string>
#include <vector>

#include "failure.h"

// How the deletion of one branch went.
struct BranchDeletion {
    bool remains = false;  // the branch still exists afterwards
    // Why Git did not run to its end (not started, killed by a signal),
    // which Git itself cannot have told the user. Empty when Git returned
    // a status, having said why itself, and when it was killed only because
    // the reader of its output went away.
    Failure unexplained;
};

// What a sweep needs from Git. The program runs Git itself (`GitProcesses`);
// the dialogue's tests answer from a table.
class Git {
public:
    virtual ~Git() = default;

    // Whether the working directory lies inside a Git work tree. Every
    // failure, a missing Git included, answers false, and nothing Git says
    // is shown.
    virtual bool inWorkTree() = 0;

    // Prunes the remote-tracking branches, with Git's own progress and
    // messages passing through to the user.
    virtual Failure fetchPrune() = 0;

    // The branches that `git branch -vv` shows with a gone upstream, in
    // ascending byte order.
    virtual Outcome<std::vector<std::string>> listedAsGone() = 0;

    // Those of the `listed` branches for which Git's own refs confirm that
    // an upstream is configured and no longer exists, in the same order.
    // The listing alone cannot tell a gone upstream from a commit subject
    // that merely looks like one.
    virtual Outcome<std::vector<std::string>> confirmGone(const std::vector<std::string>& listed) = 0;

    // The name of the checked-out branch, read from what HEAD refers to,
    // which no tag, remote branch or branch named "HEAD" can make
    // ambiguous. Fails when no branch is checked out (a detached HEAD, on
    // which Git stays quiet) and when Git cannot tell (which Git explains).
    virtual Outcome<std::string> currentBranch() = 0;

    // Deletes one local branch with `git branch -d`, or `-D` when `force`.
    // Git's messages pass through to the user.
    virtual BranchDeletion deleteBranch(const std::string& name, bool force) = 0;

protected:
    Git() = default;
    Git(const Git&) = default;
    Git& operator=(const Git&) = default;
};
