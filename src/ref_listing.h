#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "branches.h"
#include "failure.h"
#include "work_trees.h"

// Where Git keeps the local branches: "refs/heads/NAME" is branch NAME.
inline constexpr std::string_view branchRefPrefix = "refs/heads/";
// And the remote-tracking ones: "refs/remotes/R/NAME" is R's NAME.
inline constexpr std::string_view remoteRefPrefix = "refs/remotes/";

// A local or remote-tracking branch's name as Git shows it ("origin/main").
std::string shortRefName(std::string_view ref);

// The `git for-each-ref` format whose output `goneByRefs` reads: every ref
// with its upstream, object, symbolic ref's end, the work tree whose HEAD
// ends at it and "*" for this one's. Each field ends in NUL, which no ref
// name, configured value or path holds. It names no ref and walks no
// history, so its cost and command line do not grow with the branches.
inline constexpr std::string_view refListingFormat =
    "--format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00";

// Those of the `listed` branches whose upstream is under "refs/" but not
// among the listing's refs (Git's "gone"), in the same order. Left out, as
// `git branch -vv` marks them: a branch that another work tree stands on,
// itself or at the end of its aliases (by the listing's marks or by
// `claims`), and one named "HEAD", whose upstream Git reads as the
// checked-out branch's. A listing that does not parse whole is a failure:
// a ref missing from it would pass for a gone upstream.
Outcome<std::vector<GoneBranch>> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing,
                                            const std::vector<WorkTreeClaim>& claims = {});

// The `git for-each-ref` format whose output `branchTips` reads: each ref's
// full name, the id of its object, that id abbreviated, the ref a symbolic
// ref's chain ends at, the folder of a work tree whose HEAD ends at it and
// the full name of its upstream, each field ended by NUL, as in
// `refListingFormat`.
inline constexpr std::string_view tipListingFormat =
    "--format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00%(upstream)%00";

// Those of the local branches `names` that the tip listing holds, with
// their commits, where they lead and are checked out and whether their
// upstreams exist, in the same order. A listing that does not parse whole
// is a failure.
Outcome<std::vector<BranchTip>> branchTips(const std::vector<std::string>& names, std::string_view tipListing,
                                           const std::vector<WorkTreeClaim>& claims = {});

// The `git for-each-ref` format whose output `workRefs` reads, over the
// local and the remote-tracking branches: each ref's full name, the id of
// its object, the ref a symbolic ref's chain ends at, the full name of its
// upstream, the remote named in its configuration and "*" on this work
// tree's checked-out branch, each field ended by NUL, as in
// `refListingFormat`.
inline constexpr std::string_view workListingFormat =
    "--format=%(refname)%00%(objectname)%00%(symref)%00%(upstream)%00%(upstream:remotename)%00%(HEAD)%00";

// The refs that tell where a branch's work may have gone.
struct WorkRefs {
    // For each of the names asked for, the commit of the local branch of
    // that name; none where it is missing or a symbolic ref, whose work is
    // that of the branch it leads to.
    std::vector<std::optional<std::string>> tips;
    std::string upstreamRef;  // the checked-out branch's upstream, as configured; empty when none is
    std::string upstreamTip;  // its commit; empty when it does not exist
    // The branch that the remote's HEAD leads to, for the remote the fetch
    // prunes: the checked-out branch's, or "origin"; both empty when that
    // remote has no HEAD.
    std::string defaultRef;
    std::string defaultTip;
};

// What the work listing says of the branches `names`. A listing that does
// not parse whole is a failure.
Outcome<WorkRefs> workRefs(const std::vector<std::string>& names, std::string_view workListing);
