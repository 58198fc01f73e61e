#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where Git keeps the local branches: "refs/heads/NAME" is branch NAME.
inline constexpr std::string_view branchRefPrefix = "refs/heads/";

// The `git for-each-ref` format whose output `goneByRefs` reads: each ref
// with its upstream, every field ended by NUL, which no ref name and no
// configured value can hold. A line feed can be part of a configured
// upstream, so it cannot be what separates the records.
inline constexpr std::string_view refListingFormat = "--format=%(refname)%00%(upstream)%00";

// Those of the `listed` branches that the ref listing shows with an
// upstream configured that names no ref of the listing, in the same
// order. A record that does not parse is never taken as gone.
std::vector<std::string> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing);
