#include "git_access.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "child_process.h"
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
    return !result.failure && trimGitPadding(result.output) == "true";
}

Outcome<std::string> currentBranch() {
    Outcome<std::string> head = runGit({"rev-parse", "--abbrev-ref", "HEAD"});
    if (head.failure) return head;
    return succeed(std::string(trimGitPadding(head.value)));
}

Failure fetchPrune() {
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
        std::string_view line = trimGitPadding(branchVV.substr(start, end - start));
        start = end + 1;
        if (line.starts_with("* ")) line.remove_prefix(2);
        if (const auto name = matchGoneLine(line)) branches.emplace_back(*name);
    }
    sortByBytes(branches);
    return branches;
}

Outcome<std::vector<std::string>> confirmGone(const std::vector<std::string>& listed) {
    // Every ref with its upstream, in one listing: an upstream is gone when
    // one is configured and no ref of that name exists. Asking Git for the
    // tracking state instead would make it count commits ahead and behind
    // for every live branch, a walk through history that can take seconds.
    const Outcome<std::string> refs = runGit({"for-each-ref", "--format=%(refname) %(upstream)"});
    if (refs.failure) return fail<std::vector<std::string>>(refs.failure);
    constexpr std::string_view branchPrefix = "refs/heads/";
    const std::vector<std::string_view> lines = split(refs.value, '\n');
    std::unordered_set<std::string_view> existing(lines.size());
    std::unordered_map<std::string_view, std::string_view> upstreamOf(lines.size());
    // Ref names hold no white space, so each line is the ref, one space,
    // and its upstream or nothing, with a carriage return where Git ends
    // lines that way.
    for (std::string_view line : lines) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        const std::size_t space = std::min(line.find(' '), line.size());
        const std::string_view ref = line.substr(0, space);
        const std::string_view upstream = line.substr(std::min(space + 1, line.size()));
        existing.insert(ref);
        if (ref.starts_with(branchPrefix) && !upstream.empty()) upstreamOf[ref.substr(branchPrefix.size())] = upstream;
    }
    std::vector<std::string> gone;
    for (const std::string& name : listed) {
        const auto upstream = upstreamOf.find(name);
        if (upstream != upstreamOf.end() && !existing.contains(upstream->second)) gone.push_back(name);
    }
    return succeed(std::move(gone));
}
