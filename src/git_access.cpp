#include "git_access.h"

#include <algorithm>

#include "child_process.h"
#include "console.h"
#include "gone_line.h"
#include "text.h"

namespace {

// A Git command whose output the program reads rather than shows. Its
// words and markers must not depend on the user's language or colour
// settings: "gone" is translated by Git, and color.branch=always would put
// escape codes around the names.
ChildCommand plainGit(const std::vector<std::string>& args, ChildStream error) {
    ChildCommand command{{"git", "-c", "color.branch=never"}, ChildStream::capture, error, {{"LC_ALL", "C"}}};
    command.words.insert(command.words.end(), args.begin(), args.end());
    return command;
}

// A Git command that talks to the user directly, in the user's language.
Failure shownGit(std::vector<std::string> words) {
    return runChild({std::move(words), ChildStream::inherit, ChildStream::inherit, {}}).failure;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

Outcome<std::string> runGit(const std::vector<std::string>& args) {
    ChildResult result = runChild(plainGit(args, ChildStream::inherit));
    if (result.failure) return fail<std::string>(Failure::around("git " + joined(args) + " failed: %w", result.failure));
    return succeed(std::move(result.output));
}

bool inGitRepo() {
    const ChildResult result = runChild(plainGit({"rev-parse", "--is-inside-work-tree"}, ChildStream::capture));
    return !result.failure && trim(result.output) == "true";
}

Outcome<std::string> currentBranch() {
    Outcome<std::string> head = runGit({"rev-parse", "--abbrev-ref", "HEAD"});
    if (head.failure) return head;
    return succeed(std::string(trim(head.value)));
}

Failure fetchPrune() {
    writeLine(Stream::output, {"Git fetch with prune..."});
    return shownGit({"git", "fetch", "--prune"});
}

Failure deleteBranch(std::string_view name, bool force) {
    // "--" keeps a name that begins with a dash from being read as options.
    return shownGit({"git", "branch", force ? "-D" : "-d", "--", std::string(name)});
}

std::vector<std::string> parseGoneBranches(std::string_view branchVV) {
    std::vector<std::string> branches;
    for (std::size_t start = 0; start <= branchVV.size();) {
        const std::size_t end = std::min(branchVV.find('\n', start), branchVV.size());
        std::string_view line = trim(branchVV.substr(start, end - start));
        start = end + 1;
        if (line.starts_with("* ")) line.remove_prefix(2);
        if (const auto name = matchGoneLine(line)) branches.emplace_back(*name);
    }
    sortByBytes(branches);
    return branches;
}
