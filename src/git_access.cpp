#include "git_access.h"

#include <algorithm>
#include <span>

#include "child_process.h"
#include "gone_listing.h"
#include "ref_listing.h"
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
ChildResult shownGit(std::vector<std::string> words) {
    return runChild({std::move(words), ChildStream::inherit, ChildStream::inherit, {}});
}

// Whether the local branch `name` exists, as far as Git can tell: when it
// cannot, the branch may well still be there.
bool branchExists(const std::string& name) {
    const std::string ref = std::string(branchRefPrefix) + name;
    const ChildResult result = runChild(plainGit({"for-each-ref", "--format=%(refname)", ref}, ChildStream::capture));
    if (result.failure) return true;
    // The pattern also matches refs below it ("name/x"), so only the exact
    // ref counts.
    for (const std::string_view line : split(result.output, '\n')) {
        if (trimGitPadding(line) == ref) return true;
    }
    return false;
}

// Runs `git` with `args` for its output. A failure names the command by
// its first `shownWords` arguments: a long list of refs after them would
// bury what went wrong.
Outcome<std::string> readGit(const std::vector<std::string>& args, std::size_t shownWords) {
    ChildResult result = runChild(plainGit(args, ChildStream::inherit));
    if (result.failure) {
        const std::span<const std::string> shown(args.data(), std::min(shownWords, args.size()));
        return fail<std::string>(Failure::because("git " + joined(shown) + " failed: " + result.failure.text()));
    }
    return succeed(std::move(result.output));
}

}  // namespace

Outcome<std::string> runGit(const std::vector<std::string>& args) {
    return readGit(args, args.size());
}

bool GitProcesses::inWorkTree() {
    const ChildResult result = runChild(plainGit({"rev-parse", "--is-inside-work-tree"}, ChildStream::capture));
    return !result.failure && trimGitPadding(result.output) == "true";
}

Failure GitProcesses::fetchPrune() {
    return shownGit({"git", "fetch", "--prune"}).failure;
}

Outcome<std::vector<std::string>> GitProcesses::listedAsGone() {
    const Outcome<std::string> listing = runGit({"branch", "-vv"});
    if (listing.failure) return fail<std::vector<std::string>>(listing.failure);
    return succeed(parseGoneBranches(listing.value));
}

Outcome<std::vector<std::string>> GitProcesses::confirmGone(const std::vector<std::string>& listed) {
    // Git's own word on each listed branch, and on as few others as it
    // takes: for a branch whose upstream lives Git counts the commits ahead
    // and behind, a walk through history that all branches together can
    // make take seconds, while a gone one costs nothing. Git compares each
    // ref it finds with every pattern, so for many branches the
    // configuration, which tells which branches track an upstream, first
    // gives the few folders that cover them.
    std::vector<std::string> prefixes = listed;
    if (listed.size() > namedBranchesAtMost) {
        const Outcome<std::string> settings = runGit({std::begin(configListingWords), std::end(configListingWords)});
        if (settings.failure) return fail<std::vector<std::string>>(settings.failure);
        prefixes = coveringPrefixes(listed, settings.value);
    }
    std::string tracks;
    for (const std::vector<std::string>& patterns : refPatternBatches(prefixes, argumentBudget)) {
        std::vector<std::string> args{"for-each-ref", std::string(trackListingFormat)};
        args.insert(args.end(), patterns.begin(), patterns.end());
        const Outcome<std::string> batch = readGit(args, 2);
        if (batch.failure) return fail<std::vector<std::string>>(batch.failure);
        tracks += batch.value;
    }
    return succeed(goneByRefs(listed, tracks));
}

Outcome<std::string> GitProcesses::currentBranch() {
    // Not `rev-parse`: it resolves HEAD as a name, which a branch or tag
    // called "HEAD", or a tag of the branch's own name, makes ambiguous.
    const Outcome<std::string> head = runGit({"symbolic-ref", "--quiet", "HEAD"});
    if (head.failure) return head;
    const std::string_view fullName = trimGitPadding(head.value);
    if (!fullName.starts_with(branchRefPrefix)) {
        return fail<std::string>(Failure::because("HEAD is no branch: " + std::string(fullName)));
    }
    return succeed(std::string(fullName.substr(branchRefPrefix.size())));
}

BranchDeletion GitProcesses::deleteBranch(const std::string& name, bool force) {
    // "--" keeps a name that begins with a dash from being read as options.
    const std::vector<std::string> words{"git", "branch", force ? "-D" : "-d", "--", name};
    const ChildResult result = shownGit(words);
    if (result.end == ChildEnd::exited) return {static_cast<bool>(result.failure), {}};
    // Git did not run to its end, but may have deleted the branch before
    // it stopped: it says so only afterwards, a write that SIGPIPE ends.
    BranchDeletion deletion{branchExists(name), {}};
    if (result.end != ChildEnd::brokenPipe) {
        deletion.unexplained = Failure::because(joined(words) + ": " + result.failure.text());
    }
    return deletion;
}
