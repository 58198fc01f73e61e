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
inline constexpr std::string_view trackListingFormat = "--format=%(refname)%00%(upstream:track)%00";

// The `git config` words whose output `coveringPrefixes` reads: every
// setting, each "KEY\nVALUE" ended by NUL, which Git reads from its
// configuration alone, however many branches there are.
inline constexpr std::string_view configListingWords[] = {"config", "-z", "--list"};

// Those of the `listed` branches whose record in the track listing says
// "[gone]", in the same order. A record that does not parse is never taken
// as gone.
std::vector<std::string> goneByRefs(const std::vector<std::string>& listed, std::string_view trackListing);

// Branch name prefixes, few, that together cover every one of the `listed`
// branches and no other branch with an upstream configured, by the
// configuration listing: Git counts commits ahead and behind for each
// branch a pattern covers, and for a branch with a live upstream that is a
// walk through history. "a" covers the branch "a" and every "a/..."; ""
// covers every branch. Each prefix is a listed name or one of its
// folders, in the order first needed.
std::vector<std::string> coveringPrefixes(const std::vector<std::string>& listed, std::string_view configListing);

// The `prefixes` of branch names as `git for-each-ref` patterns, in order,
// split into batches whose words, each counted with one byte more, fit
// `budget` bytes. A pattern that alone exceeds the budget gets a batch of
// its own.
std::vector<std::vector<std::string>> refPatternBatches(const std::vector<std::string>& prefixes,
                                                        std::size_t budget);
