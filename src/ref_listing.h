#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

// Where Git keeps the local branches: "refs/heads/NAME" is branch NAME.
inline constexpr std::string_view branchRefPrefix = "refs/heads/";

// The `git for-each-ref` format whose output `goneByRefs` reads: every ref
// Git can read, with the full name of its upstream when it is a branch that
// has one configured (empty otherwise), each field ended by NUL, which
// neither a ref name nor a configured value can hold. It walks no history
// and names no ref, so its cost and its command line stay the same however
// many branches there are.
inline constexpr std::string_view refListingFormat = "--format=%(refname)%00%(upstream)%00";

// Those of the `listed` branches that the ref listing shows with an
// upstream that is not among its refs, in the same order: Git's "gone". An
// upstream outside "refs/" (a remote of "." merging ORIG_HEAD, say) is
// never in the listing, so it is never taken as gone. A listing that does
// not parse whole is a failure, since a ref missing from it would pass for
// a gone upstream.
Outcome<std::vector<std::string>> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing);
