#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "git_interface.h"

// How much of a history is compared with a branch: its newest commits.
// Past them a branch's changes are not looked for, so a long history
// costs no more than this.
inline constexpr std::size_t comparedHistory = 10000;

// Runs `git ARGS` with `input` on its standard input where there is one,
// and gives back its output. The input is taken, not copied: it may be
// all the diffs of a long history.
using GitReader = std::function<Outcome<std::string>(const std::vector<std::string>& args, std::optional<std::string> input)>;

// Where the work of each of the `refused` branches is, read from Git's
// refs, commit graphs and patch ids: at most ten commands, however many
// branches there are.
Outcome<WorkEvidence> gatherWork(const GitReader& git, const std::vector<std::string>& refused);
