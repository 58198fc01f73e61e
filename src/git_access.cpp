#include "git_access.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "child_process.h"
#include "gone_listing.h"
#include "ref_listing.h"
#include "text.h"
#include "work_evidence.h"

namespace {

// A Git command whose output the program reads rather than shows. Its
// words and markers must not depend on the user's language or colour
// settings: "gone" is translated by Git, and color.branch=always would put
// escape codes around the names.
ChildCommand commandToRead(const std::vector<std::string>& args, ChildOutput output, ChildErrors errors) {
    ChildCommand command{{"git", "-c", "color.branch=never"}, output, errors, {{"LC_ALL", "C"}}};
    command.words.insert(command.words.end(), args.begin(), args.end());
    return command;
}

// A Git command that talks to the user directly, in the user's language.
ChildResult runShown(std::vector<std::string> words) {
    return runChild({std::move(words), ChildOutput::inherit, ChildErrors::inherit, {}});
}

// Git ends every line it prints, so output that stops inside one was cut
// short (a Git that died or lost its output part-way), however it exited.
Failure cutShort(std::string_view output) {
    if (output.empty() || output.ends_with('\n')) return {};
    return Failure::because("its output ends inside a line");
}

// Whether Git's words say that no repository was found here, the only
// refusal that means the folder is none. A `.git` file that points at a
// folder that is gone makes Git say "not a git repository" too, but with
// that folder's name, which the user needs to see.
bool saysNoRepository(std::string_view said) {
    for (const std::string_view line : split(said, '\n')) {
        if (line.starts_with("fatal: not a git repository (or any of the parent directories)")) return true;
    }
    return false;
}

// Outcome<T> for a failure of `git ARGS`.
template <typename T>
Outcome<T> failedGit(const std::vector<std::string>& args, const Failure& cause) {
    return fail<T>(gitFailure(args, cause));
}

// What `git ARGS`, which ended as `result`, printed; a failure when it did
// not end well or its output was cut short.
Outcome<std::string> outputOf(const std::vector<std::string>& args, ChildResult result) {
    const Failure failure = result.failure ? result.failure : cutShort(result.output);
    if (failure) return failedGit<std::string>(args, failure);
    return succeed(std::move(result.output));
}

// A Git command whose output the program reads, Git's errors passing
// through to the user; it reads `input` where there is one.
ChildResult runToRead(const std::vector<std::string>& args, std::optional<std::string> input) {
    ChildCommand command = commandToRead(args, ChildOutput::capture, ChildErrors::inherit);
    command.input = std::move(input);
    return runChild(command);
}

// The full name of the ref that the symbolic ref `ref` leads to, at the
// end of its chain, whether that exists or not; none when `ref` is no
// symbolic ref or does not exist.
Outcome<std::optional<std::string>> symbolicTarget(const std::string& ref) {
    const std::vector<std::string> args{"symbolic-ref", "--quiet", ref};
    ChildResult result = runToRead(args, std::nullopt);
    // Under --quiet Git says nothing and ends with 1.
    constexpr std::uint64_t notSymbolic = 1;
    if (result.end == ChildEnd::exited && result.status == notSymbolic && result.output.empty()) {
        return succeed(std::optional<std::string>());
    }
    const Outcome<std::string> target = outputOf(args, std::move(result));
    if (target.failure) return fail<std::optional<std::string>>(target.failure);
    return succeed(std::optional<std::string>(trimGitPadding(target.value)));
}

}  // namespace

Failure gitFailure(const std::vector<std::string>& args, const Failure& cause) {
    return Failure::because("git " + joined(args) + " failed: " + cause.text());
}

Outcome<std::string> runGit(const std::vector<std::string>& args, std::optional<std::string> input) {
    return outputOf(args, runToRead(args, std::move(input)));
}

WorkTreeCheck GitProcesses::inWorkTree() {
    // The answer is read from Git's output alone: whatever Git, or a
    // wrapper in front of it, says on its error stream is no part of it.
    // The folders come with it, so that a run with one work tree starts no
    // Git to learn of the others.
    const std::vector<std::string> args{"rev-parse", "--git-dir", "--git-common-dir", "--is-inside-work-tree"};
    const ChildResult result = runChild(commandToRead(args, ChildOutput::capture, ChildErrors::discard));
    if (result.end == ChildEnd::notStarted) return {WorkTreePlace::noGit, {}, result.failure};
    if (result.end == ChildEnd::exited && !result.failure) {
        if (const Failure cut = cutShort(result.output)) return {WorkTreePlace::unanswered, {}, gitFailure(args, cut)};
        // Any warnings come first; the answer is the last line, after the
        // folders. (A folder whose name holds a line feed reads as another,
        // which holds no state of Git's.)
        const std::vector<std::string_view> lines = split(trimGitPadding(result.output), '\n');
        const auto line = [&](std::size_t fromEnd) { return trimGitPadding(lines[lines.size() - fromEnd]); };
        if (lines.size() >= 3) folders_ = {std::string(line(3)), std::string(line(2))};
        return {line(1) == "true" ? WorkTreePlace::inside : WorkTreePlace::outside, {}, {}};
    }
    if (result.end != ChildEnd::exited) return {WorkTreePlace::unanswered, {}, gitFailure(args, result.failure)};
    // Git refused: asked once more, its reason alone, so that a repository
    // Git will not open (one of another user's, since Git 2.35.2) is not
    // taken for no repository at all.
    const ChildResult reason = runChild(commandToRead(args, ChildOutput::discard, ChildErrors::capture));
    if (reason.end != ChildEnd::exited) return {WorkTreePlace::unanswered, {}, gitFailure(args, reason.failure)};
    if (trimGitPadding(reason.output).empty() || saysNoRepository(reason.output)) return {WorkTreePlace::outside, {}, {}};
    return {WorkTreePlace::unanswered, reason.output, gitFailure(args, result.failure)};
}

Failure GitProcesses::fetchPrune() {
    return runShown({"git", "fetch", "--prune"}).failure;
}

Outcome<std::vector<std::string>> GitProcesses::listedAsGone() {
    const Outcome<std::string> listing = runGit({"branch", "-vv"});
    if (listing.failure) return fail<std::vector<std::string>>(listing.failure);
    return succeed(parseGoneBranches(listing.value));
}

Outcome<std::vector<GoneBranch>> GitProcesses::confirmGone(const std::vector<std::string>& listed) {
    // Every readable ref with its upstream, in one listing: not
    // `%(upstream:track)`, which counts the commits ahead and behind of
    // every live branch, a walk through history.
    const std::vector<std::string> args{"for-each-ref", std::string(refListingFormat)};
    const Outcome<std::string> refs = runGit(args);
    if (refs.failure) return fail<std::vector<GoneBranch>>(refs.failure);
    const Outcome<std::vector<WorkTreeClaim>> claims = workTreeClaims();
    if (claims.failure) return fail<std::vector<GoneBranch>>(claims.failure);
    Outcome<std::vector<GoneBranch>> gone = goneByRefs(listed, refs.value, claims.value);
    if (gone.failure) return failedGit<std::vector<GoneBranch>>(args, gone.failure);
    return gone;
}

Outcome<std::vector<BranchTip>> GitProcesses::tipsNow(const std::vector<GoneBranch>& chosen) {
    return tipsOf(chosen, true);
}

Outcome<std::vector<BranchTip>> GitProcesses::tipsOf(const std::vector<GoneBranch>& chosen, bool withWorkTrees) {
    // Every ref, for the upstreams: a pattern per name would make the
    // command line grow with the names.
    const std::vector<std::string> args{"for-each-ref", std::string(tipListingFormat)};
    const Outcome<std::string> listing = runGit(args);
    if (listing.failure) return fail<std::vector<BranchTip>>(listing.failure);
    const Outcome<std::vector<WorkTreeClaim>> claims = withWorkTrees ? workTreeClaims() : succeed(std::vector<WorkTreeClaim>());
    if (claims.failure) return fail<std::vector<BranchTip>>(claims.failure);
    const Outcome<std::vector<BranchTip>> listed = branchTips(namesOf(chosen), listing.value, claims.value);
    if (listed.failure) return failedGit<std::vector<BranchTip>>(args, listed.failure);
    std::unordered_map<std::string_view, const BranchTip*> byName;
    for (const BranchTip& tip : listed.value) byName.emplace(tip.name, &tip);
    std::vector<BranchTip> tips;
    for (const GoneBranch& branch : chosen) {
        if (const auto found = byName.find(branch.name); found != byName.end()) {
            tips.push_back(*found->second);
            continue;
        }
        // A symbolic ref that leads nowhere (its branch deleted, say) is
        // still there, yet the listing skips it.
        if (branch.leadsTo.empty()) continue;
        const Outcome<std::optional<std::string>> target = symbolicTarget(std::string(branchRefPrefix) + branch.name);
        if (target.failure) return fail<std::vector<BranchTip>>(target.failure);
        if (target.value) tips.push_back({branch.name, "", "", *target.value});
    }
    return succeed(std::move(tips));
}

Outcome<std::string> GitProcesses::currentBranch() {
    // Not `rev-parse`: it resolves HEAD as a name, which a branch or tag
    // called "HEAD", or a tag of the branch's own name, makes ambiguous.
    const Outcome<std::optional<std::string>> head = symbolicTarget("HEAD");
    if (head.failure) return fail<std::string>(head.failure);
    // A detached HEAD, or one that leads outside the branches (only by
    // hand): no branch is checked out.
    const std::string_view fullName = head.value ? std::string_view(*head.value) : std::string_view();
    if (!fullName.starts_with(branchRefPrefix)) return succeed(std::string());
    return succeed(std::string(fullName.substr(branchRefPrefix.size())));
}

BranchDeletion GitProcesses::deleteBranch(const std::string& name, bool force) {
    // "--" keeps a name that begins with a dash from being read as options.
    const std::vector<std::string> words{"git", "branch", force ? "-D" : "-d", "--", name};
    const ChildResult result = runShown(words);
    if (result.end == ChildEnd::exited) return {static_cast<bool>(result.failure), {}};
    // Killed because the reader of its output went away: the reader wanted
    // no more, and nothing else is wrong.
    if (result.end == ChildEnd::brokenPipe) return {};
    return {false, Failure::because(joined(words) + ": " + result.failure.text()), result.end == ChildEnd::lost};
}

Outcome<std::vector<std::string>> GitProcesses::existingBranches(const std::vector<GoneBranch>& chosen) {
    // The listing that read the chosen branches before the deletions;
    // where work trees stand is no part of what is left.
    const Outcome<std::vector<BranchTip>> tips = tipsOf(chosen, false);
    if (tips.failure) return fail<std::vector<std::string>>(tips.failure);
    std::vector<std::string> found;
    for (const BranchTip& tip : tips.value) found.push_back(tip.name);
    return succeed(std::move(found));
}

Outcome<std::vector<WorkTreeClaim>> GitProcesses::workTreeClaims() const {
    std::vector<WorkTreeClaim> claims = branchesInProgress(folders_);
    // Only a linked work tree's HEAD can lead through an alias to what the
    // ref listing marks no work tree on; Git's own list says where.
    if (!hasLinkedWorkTrees(folders_)) return succeed(std::move(claims));
    const Outcome<std::string> listing = runGit({"worktree", "list", "--porcelain"});
    if (listing.failure) return fail<std::vector<WorkTreeClaim>>(listing.failure);
    for (WorkTreeClaim& claim : headsOutsideBranches(listing.value)) claims.push_back(std::move(claim));
    return succeed(std::move(claims));
}

Outcome<WorkEvidence> GitProcesses::workOf(const std::vector<std::string>& refused) {
    return gatherWork(runGit, refused);
}
