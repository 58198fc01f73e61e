#include "git_access.h"

#include "child_process.h"
#include "gone_listing.h"
#include "ref_listing.h"
#include "text.h"

namespace {

// A Git command whose output the program reads rather than shows. Its
// words and markers must not depend on the user's language or colour
// settings: "gone" is translated by Git, and color.branch=always would put
// escape codes around the names.
ChildCommand plainGit(const std::vector<std::string>& args, ChildErrors errors) {
    ChildCommand command{{"git", "-c", "color.branch=never"}, ChildOutput::capture, errors, {{"LC_ALL", "C"}}};
    command.words.insert(command.words.end(), args.begin(), args.end());
    return command;
}

// A Git command that talks to the user directly, in the user's language.
ChildResult shownGit(std::vector<std::string> words) {
    return runChild({std::move(words), ChildOutput::inherit, ChildErrors::inherit, {}});
}

// Whether the local branch `name` exists, as far as Git can tell: when it
// cannot, the branch may well still be there.
bool branchExists(const std::string& name) {
    const std::string ref = std::string(branchRefPrefix) + name;
    const ChildResult result = runChild(plainGit({"for-each-ref", "--format=%(refname)", ref}, ChildErrors::discard));
    if (result.failure) return true;
    // The pattern also matches refs below it ("name/x"), so only the exact
    // ref counts.
    for (const std::string_view line : split(result.output, '\n')) {
        if (trimGitPadding(line) == ref) return true;
    }
    return false;
}

}  // namespace

Outcome<std::string> runGit(const std::vector<std::string>& args) {
    ChildResult result = runChild(plainGit(args, ChildErrors::inherit));
    if (result.failure) {
        return fail<std::string>(Failure::because("git " + joined(args) + " failed: " + result.failure.text()));
    }
    return succeed(std::move(result.output));
}

bool GitProcesses::inWorkTree() {
    const ChildResult result = runChild(plainGit({"rev-parse", "--is-inside-work-tree"}, ChildErrors::discard));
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
    // Every readable ref with its upstream, in one listing: not
    // `%(upstream:track)`, which counts the commits ahead and behind of
    // every live branch, a walk through history.
    const Outcome<std::string> refs = runGit({"for-each-ref", std::string(refListingFormat)});
    if (refs.failure) return fail<std::vector<std::string>>(refs.failure);
    return succeed(goneByRefs(listed, refs.value));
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
