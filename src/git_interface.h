#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "branches.h"
#include "failure.h"

// What Git's history says of the work of a branch that Git refused to
// delete, against the checked-out commit (HEAD) and the branches it may
// have been merged into instead. "Changes in" a commit's history means, on
// patch ids alone: the branch's whole change since its one merge base is
// that of one commit since then, or each of its commits that the history
// lacks is the change of one since then, or its whole change is empty.
struct BranchWork {
    std::string name;
    // The commits `git log HEAD..NAME` shows: 0 when its tip is in HEAD's history.
    std::size_t commitsNotInHead = 0;
    // Telling whether its changes are in HEAD's history would compare
    // more of that history than is compared, so nothing is claimed.
    bool beyondBound = false;
    bool changesInHead = false;
    // Its tip, or its changes, are in the upstream's or the default
    // branch's history, where `WorkEvidence` names one.
    bool mergedIntoUpstream = false;
    bool mergedIntoDefault = false;
};

struct WorkEvidence {
    // The short name of the checked-out branch's upstream where it exists
    // and has commits HEAD lacks; empty otherwise.
    std::string upstream;
    // The short name of the branch the fetched remote's HEAD leads to
    // where it exists and is not the upstream; empty otherwise.
    std::string defaultBranch;
    // Those of the branches asked about that are local branches of their
    // own (not symbolic refs), in the same order.
    std::vector<BranchWork> branches;
};

// Where Git says the program runs.
enum class WorkTreePlace {
    inside,     // inside a work tree
    outside,    // in no repository, or in one without a work tree here
    noGit,      // Git could not be found or started: `failure` says why
    unanswered, // Git gave no answer (it would not open the repository,
                // say, or could not be prepared): `gitSaid` holds its
                // reason where it gave one, `failure` how it ended
};

struct WorkTreeCheck {
    WorkTreePlace place = WorkTreePlace::outside;
    std::string gitSaid;
    Failure failure;
};

// How the Git that was to delete one branch ended.
struct BranchDeletion {
    bool refused = false;  // Git ran to its end with a status other than 0, having said why
    // Why Git did not run to its end (not started, killed by a signal),
    // which Git itself cannot have told the user. Empty when Git ran to
    // its end, and when it was killed only because the reader of its
    // output went away.
    Failure unexplained;
    // Git's end could not be waited for, so it may still be running:
    // nothing after it can be known, and no other Git may run beside it.
    bool lost = false;
};

// What a sweep needs from Git: the interface the dialogue is written against.
// The program runs Git itself (`GitProcesses`, in git_access.h);
// the dialogue's tests answer from a table.
class Git {
public:
    virtual ~Git() = default;

    // Whether the working directory lies inside a Git work tree. Nothing
    // Git says is shown here: where it refuses to open the repository, its
    // reason comes back for the caller to show.
    virtual WorkTreeCheck inWorkTree() = 0;

    // Prunes the remote-tracking branches, with Git's own progress and
    // messages passing through to the user.
    virtual Failure fetchPrune() = 0;

    // The branches that `git branch -vv` shows with a gone upstream, in
    // ascending byte order.
    virtual Outcome<std::vector<std::string>> listedAsGone() = 0;

    // Those of the `listed` branches whose configured upstream Git's own
    // refs show gone, in the same order, as they are now: the listing alone
    // cannot tell a gone upstream from a subject that looks like one. Not
    // among them: a branch another work tree stands on (itself, through
    // aliases, or rebasing or bisecting it), nor one named "HEAD".
    virtual Outcome<std::vector<GoneBranch>> confirmGone(const std::vector<std::string>& listed) = 0;

    // The name of the checked-out branch, read from what HEAD refers to,
    // which no tag, remote branch or branch named "HEAD" can make
    // ambiguous; empty when no branch is checked out (a detached HEAD).
    // Fails when Git cannot tell: a list without its checked-out branch
    // marked would offer that branch for deletion.
    virtual Outcome<std::string> currentBranch() = 0;

    // Deletes one local branch with `git branch -d`, or `-D` when `force`.
    // Git's messages pass through to the user.
    virtual BranchDeletion deleteBranch(const std::string& name, bool force) = 0;

    // Those of the `chosen` branches that exist in any form, in the same
    // order, as they are now: each that Git lists among the local
    // branches, and each that was a symbolic ref when listed and still is
    // one though it now leads nowhere, which Git's listing skips. One Git
    // command for the listing however many names there are, and one more
    // for each such symbolic ref missing from it.
    virtual Outcome<std::vector<BranchTip>> tipsNow(const std::vector<GoneBranch>& chosen) = 0;

    // The names of those `tipsNow` gives. A Git may end with a failure
    // after it deleted a branch, and die before it could say so.
    virtual Outcome<std::vector<std::string>> existingBranches(const std::vector<GoneBranch>& chosen) = 0;

    // Where the work of each of the `refused` branches is, as Git's history
    // shows it, from a number of Git commands that does not grow with the
    // branches. Writes nothing into the repository.
    virtual Outcome<WorkEvidence> workOf(const std::vector<std::string>& refused) = 0;

protected:
    Git() = default;
    Git(const Git&) = default;
    Git& operator=(const Git&) = default;
};
