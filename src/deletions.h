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

// The chosen branches that must not be handed to Git after all, each with
// its reason, read again at once after the user's answer: the list may be
// old by then (another terminal, a script, a tool that recreates branches,
// a checkout).
OrEnding<Kept> keptAfterAll(Git& git, const std::vector<GoneBranch>& toDelete);

// What the deletions did, as far as Git's statuses tell.
struct Deletions {
    std::set<std::string> refusedByGit;
    std::vector<std::string> notAttempted;
    bool interrupted = false;
    bool lost = false;
};

// Hands each chosen branch to Git in turn, but those kept, which are named
// at their turn. It stops before the next one once `interrupted` says an
// interrupt came, and after a Git whose end was lost.
Deletions deleteChosen(Git& git, const Writer& out, const std::function<bool()>& interrupted,
                       const std::vector<GoneBranch>& toDelete, const Kept& kept, bool force);

// How the run ends after the deletions: where a Git's end was lost, there;
// otherwise Git's refs, not its statuses, decide what is left: a Git may
// fail after it deleted the branch (its own report could not be written,
// say), or die before it could tell. A branch that was kept was not handed
// to Git, so it is named whatever the refs hold. Where Git refused
// branches that remain, and not under `force`, it tells where their work
// is against the checked-out branch `current` (empty when none is), unless
// `interrupted` says an interrupt came by its end.
Ending report(Git& git, const std::vector<GoneBranch>& toDelete, const Kept& kept, const Deletions& deletions,
              const std::string& current, bool force, const std::function<bool()>& interrupted);
