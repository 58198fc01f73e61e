#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where Git keeps the local branches: "refs/heads/NAME" is branch NAME.
inline constexpr std::string_view branchRefPrefix = "refs/heads/";

// The `git for-each-ref` format whose output `goneByRefs` reads: each ref
// with Git's own word on its upstream ("[gone]", "[ahead 1]", or nothing
// when none is configured or it is level), every field ended by NUL,
// which no ref name can hold.
inline constexpr std::string_view refListingFormat = "--format=%(refname)%00%(upstream:track)%00";

// Those of the `listed` branches whose record in the ref listing says
// "[gone]", in the same order. A record that does not parse is never taken
// as gone.
std::vector<std::string> goneByRefs(const std::vector<std::string>& listed, std::string_view refListing);

// The refs of the `names` branches as `git for-each-ref` patterns, in
// order, split into batches whose words, each counted with one byte more,
// fit `budget` bytes. A name that alone exceeds the budget gets a batch of
// its own.
std::vector<std::vector<std::string>> refPatternBatches(const std::vector<std::string>& names, std::size_t budget);
