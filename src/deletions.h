#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "console.h"
#include "ending.h"
#include "git_interface.h"

// Why a chosen branch must not be handed to Git after all.
struct KeptBranch {
    enum Reason { vanished, moved, leadsNowhere, leadsElsewhere, upstreamBack, checkedOut } reason;
    BranchTip now;  // the branch as it is now, where it still is
};

using Kept = std::unordered_map<std::string, KeptBranch>;

// The chosen branches to keep after all, each with its reason, read again
// after the answer: the list may be old by then (another terminal, a
// script, a checkout).
OrEnding<Kept> keptAfterAll(Git& git, const std::vector<GoneBranch>& toDelete);

// What the deletions did, as far as Git's statuses tell.
struct Deletions {
    std::set<std::string> refusedByGit;
    std::vector<std::string> notAttempted;
    bool interrupted = false;
    bool lost = false;
};

// Hands each chosen branch but the kept ones to Git, naming the kept at
// their turn. It stops after an interrupt and after a Git whose end was lost.
Deletions deleteChosen(Git& git, const Writer& out, const std::function<bool()>& interrupted,
                       const std::vector<GoneBranch>& toDelete, const Kept& kept, bool force);

// How the run ends after the deletions. Git's refs, not its statuses, say
// what is left: a Git may fail after it deleted, or die before it tells.
// Where Git refused branches that remain, it tells where their work is
// against `current` (empty when no branch is checked out), but not under
// `force` or after an interrupt.
Ending report(Git& git, const std::vector<GoneBranch>& toDelete, const Kept& kept, const Deletions& deletions,
              const std::string& current, bool force, const std::function<bool()>& interrupted);
