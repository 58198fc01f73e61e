#pragma once

#include <string>
#include <vector>

#include "failure.h"
#include "git.h"

// Runs `git` with `args` and returns its standard output whole, line ends
// kept. Git's standard error reaches the user's. The output comes in Git's
// plain form (untranslated, uncoloured) since the program reads it.
Outcome<std::string> runGit(const std::vector<std::string>& args);

// Git as the program uses it: each operation one `git` child process (the
// checks after a deletion that went wrong one more).
class GitProcesses final : public Git {
public:
    bool inWorkTree() override;
    Failure fetchPrune() override;
    Outcome<std::vector<std::string>> listedAsGone() override;
    Outcome<std::vector<std::string>> confirmGone(const std::vector<std::string>& listed) override;
    Outcome<std::string> currentBranch() override;
    BranchDeletion deleteBranch(const std::string& name, bool force) override;
};
