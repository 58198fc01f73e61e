#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "branches.h"
#include "failure.h"

// Where Git keeps the local branches: "refs/heads/NAME" is branch NAME.
inline constexpr std::string_view branchRefPrefix = "refs/heads/";

// The `git for-each-ref` format whose output `goneByRefs` reads: every ref
// Git can read, with the full name of its upstream when it is a branch that
// has one configured (empty otherwise), the id of its object, and, for a
// symbolic ref, the ref its chain ends at (empty otherwise), each field
// ended by NUL, which neither a ref name nor a configured value can hold.
// It walks no history and names no ref, so its cost and its command line
// stay the same however many branches there are.
inline constexpr std::string_view refListingFormat = "--format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00";

// Those of the `listed` branches that the ref listing shows with an
// upstream that is not among its refs, in the same order: Git's "gone". An
// upstream outside "refs/" (a remote of "." merging ORIG_HEAD, say) is
// never in the listing, so it is never taken as gone. A listing that does
// not parse whole is a failure, since a ref missing from it would pass for
// a gone upstream.
Outcome<std::vector<GoneBranch>> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing);

// The `git for-each-ref` format whose output `branchTips` reads: the id of
// each local branch's commit, that id abbreviated, then the branch's full
// name, which holds no NUL and no line end.
inline constexpr std::string_view tipListingFormat = "--format=%(objectname)%00%(objectname:short)%00%(refname)";

// Those of the `names` that the tip listing holds, with their commits, in
// the same order. A line that does not parse is a failure.
Outcome<std::vector<BranchTip>> branchTips(const std::vector<std::string>& names, std::string_view tipListing);
