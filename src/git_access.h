#pragma once

#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "git_interface.h"
#include "work_trees.h"

// Runs `git` with `args` and returns its standard output whole, line ends
// kept. Git's standard error reaches the user's. The output comes in Git's
// plain form (untranslated, uncoloured) since the program reads it. Output
// that ends inside a line is a failure, whatever Git's status. Git reads
// `input` where there is one, the null device otherwise.
Outcome<std::string> runGit(const std::vector<std::string>& args, std::optional<std::string> input = std::nullopt);

// How a failure of `git ARGS` reads, around what went wrong underneath.
Failure gitFailure(const std::vector<std::string>& args, const Failure& cause);

// Git as the program uses it: each operation one `git` child process.
class GitProcesses final : public Git {
public:
    WorkTreeCheck inWorkTree() override;
    Failure fetchPrune() override;
    Outcome<std::vector<std::string>> listedAsGone() override;
    Outcome<std::vector<GoneBranch>> confirmGone(const std::vector<std::string>& listed) override;
    Outcome<std::string> currentBranch() override;
    Outcome<std::vector<BranchTip>> tipsNow(const std::vector<GoneBranch>& chosen) override;
    BranchDeletion deleteBranch(const std::string& name, bool force) override;
    Outcome<std::vector<std::string>> existingBranches(const std::vector<GoneBranch>& chosen) override;
    Outcome<WorkEvidence> workOf(const std::vector<std::string>& refused) override;

private:
    // Where a work tree stands that the ref listings do not show.
    Outcome<std::vector<WorkTreeClaim>> workTreeClaims() const;
    Outcome<std::vector<BranchTip>> tipsOf(const std::vector<GoneBranch>& chosen, bool withWorkTrees);

    GitFolders folders_;  // as the work-tree check found them
};
