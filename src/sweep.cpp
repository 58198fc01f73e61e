#include "sweep.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "selection.h"
#include "text.h"

namespace {

constexpr std::string_view cancelledText = "Cancelled, nothing was deleted.\n";

// Reports a failure as one labelled line on standard error and gives the
// status the run ends with. Where that line cannot be written there is
// nothing left to tell, so its own outcome is not looked at.
int endWithFailure(const Writer& out, std::string_view label, const Failure& failure, int status) {
    out(Stream::error, lineOf({label, failure.text()}));
    return status;
}

// A run whose report cannot be written must not go on as if it had been
// read: nobody saw the list that a deletion would act on.
int outputFailed(const Writer& out, const Failure& failure) {
    return endWithFailure(out, "Output failed:", failure, exitEnvironmentFailed);
}

// The question, then the answer. A prompt nobody sees does not change the
// answer that is typed, so its write is not looked at.
Outcome<std::string> ask(LineReader& reader, const Writer& out, std::string_view prompt) {
    out(Stream::output, prompt);
    return readLine(reader);
}

// Whether `branch` is the checked-out branch `current` (empty when none
// is) or a symbolic ref that ends at it: HEAD may reach its branch through
// such aliases, and deleting one would leave HEAD pointing at nothing.
// Which aliases HEAD passes through Git tells only from 2.40 on, so every
// alias of the checked-out branch is kept.
bool isCheckedOut(const GoneBranch& branch, const std::string& current) {
    return !current.empty() && (branch.name == current || branch.aliasOf == current);
}

Failure writeNumberedList(const Writer& out, const std::vector<GoneBranch>& gone, const std::string& current) {
    std::string list = "\nLocal branches found with a deleted remote (gone):\n\n";
    for (std::size_t index = 0; index < gone.size(); ++index) {
        const std::string_view marker = isCheckedOut(gone[index], current) ? "  (current branch, skipped)" : "";
        list.append("  ").append(padLeft(static_cast<std::int64_t>(index + 1), 2)).append(") ");
        list.append(gone[index].name).append(marker).append("\n");
    }
    return out(Stream::output, list);
}

// What the selection prompt gave: the chosen numbers, or the status with
// which the run ends there.
struct Choice {
    std::set<std::int64_t> numbers;
    std::optional<int> endStatus;
};

Choice askSelection(LineReader& reader, const Writer& out, std::int64_t count) {
    const Failure written = out(Stream::output, "\nEnter your selection, e.g. 1,3-5 or all. Leave blank to cancel.\n");
    if (written) return {{}, outputFailed(out, written)};
    const Outcome<std::string> in = ask(reader, out, "Selection: ");
    if (in.failure) return {{}, endWithFailure(out, "Input failed:", in.failure, exitEnvironmentFailed)};
    // The line comes trimmed.
    if (in.value.empty()) return {{}, endWith(out, cancelledText, exitSuccess)};
    Outcome<std::set<std::int64_t>> selected = parseSelection(in.value, count);
    if (selected.failure) return {{}, endWithFailure(out, "Invalid selection:", selected.failure, exitWrongUsage)};
    return {std::move(selected.value), std::nullopt};
}

std::vector<std::string> namesOf(const std::vector<GoneBranch>& branches) {
    std::vector<std::string> names;
    for (const GoneBranch& branch : branches) names.push_back(branch.name);
    return names;
}

// Why `branch` must not be handed to Git, as a line for the user: it no
// longer points where it did when it was listed, so deleting it would
// delete what nobody saw; or a work tree stands on it by now, itself or
// through symbolic refs, and deleting it would leave that work tree's HEAD
// leading nowhere (Git refuses a branch checked out, but not an alias of
// one). Empty when it is as it was.
std::string whyNotToDelete(const GoneBranch& branch, const std::unordered_map<std::string, BranchTip>& tipsNow) {
    const auto now = tipsNow.find(branch.name);
    if (now == tipsNow.end()) return "Not deleted: " + branch.name + " changed since it was listed (it no longer exists).\n";
    if (now->second.tip != branch.tip) {
        return "Not deleted: " + branch.name + " changed since it was listed (now at " + now->second.shortTip + ").\n";
    }
    const CheckedOut& checkedOut = now->second.checkedOut;
    if (checkedOut.branch.empty()) return {};
    if (checkedOut.branch == branch.name) {
        return "Not deleted: " + branch.name + " is checked out at " + checkedOut.worktree + ".\n";
    }
    return "Not deleted: " + branch.name + " leads to " + checkedOut.branch + ", which is checked out at " +
           checkedOut.worktree + ".\n";
}

// The line that names the chosen branches Git was never asked to delete.
std::string notAttemptedLine(const std::vector<std::string>& names) {
    return "Not attempted: " + joined(names) + "\n";
}

// The report after the deletions. Git's refs, not its statuses, decide
// it: a Git may fail after it deleted the branch (its own report could not
// be written, say), or die before it could tell. A branch that was kept
// was not handed to Git, so it is named whatever the refs hold.
int reportWhatIsLeft(Git& git, const Writer& out, const std::vector<GoneBranch>& chosen,
                     const std::set<std::string>& kept, const std::set<std::string>& refusedByGit) {
    const Outcome<std::vector<std::string>> remaining = git.existingBranches(chosen);
    if (remaining.failure) {
        return endWithFailure(out, "Could not check which branches remain:", remaining.failure, exitEnvironmentFailed);
    }
    const std::set<std::string> left(remaining.value.begin(), remaining.value.end());
    std::string notDeleted;
    bool refusalRemains = false;
    for (const GoneBranch& branch : chosen) {
        const std::string& name = branch.name;
        if (!left.contains(name) && !kept.contains(name)) continue;
        notDeleted += name + "\n";
        refusalRemains = refusalRemains || refusedByGit.contains(name);
    }
    if (notDeleted.empty()) return endWith(out, "Done.\n", exitSuccess);
    std::string report = "\nDone, but these branches could not be deleted:\n" + notDeleted;
    // The tip is about Git's refusals, not about a Git that could not run
    // or a branch that was kept.
    if (refusalRemains) report += "Tip: without --force, Git only deletes branches it considers safe.\n";
    return endWith(out, report, exitSuccess);
}

int deleteBranches(Git& git, const Writer& out, const Interrupts& interrupts, const std::vector<GoneBranch>& toDelete,
                   bool force) {
    const std::vector<std::string> names = namesOf(toDelete);
    // Every chosen branch read again at once, after the user's answer: the
    // list may be old by then (another terminal, a script, a tool that
    // recreates branches, a checkout).
    const Outcome<std::vector<BranchTip>> tips = git.tipsNow(names);
    if (tips.failure) {
        return endWithFailure(out, "Could not check the chosen branches before deleting them:", tips.failure,
                              exitEnvironmentFailed);
    }
    std::unordered_map<std::string, BranchTip> tipsNow;
    for (const BranchTip& tip : tips.value) tipsNow.emplace(tip.name, tip);
    // From the first deletion on, an interrupt must leave the user a true
    // report; until then it ends the run with nothing deleted.
    interrupts.hold();
    if (const Failure written = out(Stream::output, "\nDeleting branches...\n")) return outputFailed(out, written);
    std::set<std::string> refusedByGit;
    std::set<std::string> kept;
    std::vector<std::string> notAttempted;
    for (std::size_t index = 0; index < toDelete.size(); ++index) {
        const std::string& name = toDelete[index].name;
        const auto rest = names.begin() + static_cast<std::ptrdiff_t>(index);
        // The Git that was running got the interrupt too; no other starts.
        if (interrupts.came()) {
            notAttempted.assign(rest, names.end());
            break;
        }
        if (const std::string why = whyNotToDelete(toDelete[index], tipsNow); !why.empty()) {
            out(Stream::error, why);
            kept.insert(name);
            continue;
        }
        const BranchDeletion deletion = git.deleteBranch(name, force);
        // Where Git ran to its end it has already told the user why; only
        // a Git that did not needs a word from the program.
        if (deletion.unexplained) out(Stream::error, lineOf({"Failed to run", deletion.unexplained.text()}));
        if (deletion.lost) {
            if (rest + 1 != names.end()) out(Stream::error, notAttemptedLine(std::vector<std::string>(rest + 1, names.end())));
            return exitEnvironmentFailed;
        }
        if (deletion.refused) refusedByGit.insert(name);
    }
    const bool interrupted = interrupts.came();
    if (interrupted) out(Stream::error, notAttempted.empty() ? "Interrupted.\n" : "Interrupted. " + notAttemptedLine(notAttempted));
    const int status = reportWhatIsLeft(git, out, toDelete, kept, refusedByGit);
    // Stopped by the user, whatever the report's own end: a script that
    // runs the program must stop as well.
    return interrupted ? exitInterrupted : status;
}

int deletionDialogue(Git& git, LineReader& reader, const Writer& out, const Interrupts& interrupts,
                     const std::vector<GoneBranch>& gone, const std::string& current, const SweepOptions& options) {
    const auto count = static_cast<std::int64_t>(gone.size());
    std::set<std::int64_t> selected;
    if (options.autoAll) {
        selected = parseSelection("all", count).value;
    } else {
        Choice choice = askSelection(reader, out, count);
        if (choice.endStatus) return *choice.endStatus;
        selected = std::move(choice.numbers);
    }

    const Outcome<std::vector<GoneBranch>> chosen = numberedIn(gone, selected);
    if (chosen.failure) return endWithFailure(out, "Invalid selection:", chosen.failure, exitWrongUsage);
    // The numbers ascend and the list is in byte order, so this is too.
    std::vector<GoneBranch> toDelete;
    for (const GoneBranch& branch : chosen.value) {
        if (!isCheckedOut(branch, current)) toDelete.push_back(branch);
    }
    if (toDelete.empty()) return endWith(out, "Nothing to delete (current branch will not be deleted).\n", exitSuccess);

    std::string finalList = "\nThe following branches will be deleted:\n";
    for (const GoneBranch& branch : toDelete) finalList += "  - " + branch.name + "\n";
    if (const Failure written = out(Stream::output, finalList + "\n")) return outputFailed(out, written);
    // A failed read refuses, as any answer but "y" does.
    const Outcome<std::string> confirm = ask(reader, out, "Really delete? (y/N): ");
    if (confirm.failure || !equalsIgnoringCase(confirm.value, "y")) return endWith(out, cancelledText, exitSuccess);
    return deleteBranches(git, out, interrupts, toDelete, options.force);
}

// Nothing inside a work tree; elsewhere the status the run ends with, its
// reason written.
std::optional<int> endOutsideWorkTree(Git& git, const Writer& out) {
    const WorkTreeCheck check = git.inWorkTree();
    switch (check.place) {
    case WorkTreePlace::inside:
        return std::nullopt;
    case WorkTreePlace::outside:
        out(Stream::error, "Error: This is not a Git repository (or you are not inside the working tree).\n");
        return exitEnvironmentFailed;
    case WorkTreePlace::noGit:
        return endWithFailure(out, "Git could not be found or started:", check.failure, exitEnvironmentFailed);
    case WorkTreePlace::unanswered:
        break;
    }
    // Git's reason, with the remedy it names (a safe.directory setting for
    // another user's repository), then how it ended.
    if (!check.gitSaid.empty()) out(Stream::error, check.gitSaid.ends_with('\n') ? check.gitSaid : check.gitSaid + "\n");
    return endWithFailure(out, "Could not tell whether this is a Git work tree:", check.failure, exitEnvironmentFailed);
}

}  // namespace

int endWith(const Writer& out, std::string_view text, int status) {
    const Failure written = out(Stream::output, text);
    return written ? outputFailed(out, written) : status;
}

int sweep(Git& git, LineReader& reader, const Writer& out, const Interrupts& interrupts, const SweepOptions& options) {
    if (const std::optional<int> ended = endOutsideWorkTree(git, out)) return *ended;
    // Announced even when Git then cannot start, so the failure below has
    // its context.
    if (const Failure written = out(Stream::output, "Git fetch with prune...\n")) return outputFailed(out, written);
    if (const Failure fetched = git.fetchPrune()) {
        return endWithFailure(out, "Fetch failed:", fetched, exitEnvironmentFailed);
    }
    Outcome<std::vector<std::string>> listed = git.listedAsGone();
    if (listed.failure) {
        return endWithFailure(out, "Failed to run git branch -vv:", listed.failure, exitEnvironmentFailed);
    }
    std::vector<GoneBranch> gone;
    if (!listed.value.empty()) {
        Outcome<std::vector<GoneBranch>> confirmed = git.confirmGone(listed.value);
        if (confirmed.failure) {
            return endWithFailure(out, "Could not confirm which branches are gone:", confirmed.failure,
                                  exitEnvironmentFailed);
        }
        gone = std::move(confirmed.value);
    }
    if (gone.empty()) return endWith(out, "No gone branches found.\n", exitSuccess);
    // Without a checked-out branch nothing is marked.
    const Outcome<std::string> head = git.currentBranch();
    if (head.failure) {
        return endWithFailure(out, "Could not tell which branch is checked out:", head.failure, exitEnvironmentFailed);
    }
    const std::string& current = head.value;
    if (const Failure written = writeNumberedList(out, gone, current)) return outputFailed(out, written);
    if (options.showOnly) return exitSuccess;
    return deletionDialogue(git, reader, out, interrupts, gone, current, options);
}
