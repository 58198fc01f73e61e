// twigsweep: deletes local Git branches whose upstream is gone.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "console_dialogue.h"
#include "git_access.h"
#include "text.h"

namespace {

constexpr int exitSuccess = 0;
constexpr int exitEnvironmentFailed = 1;
constexpr int exitWrongUsage = 2;

constexpr std::string_view usageText =
    "Usage: twigsweep [--show] [--all] [--force]\n"
    "  --show   only displays gone branches\n"
    "  --info   displays the manual Git commands for the same workflow\n"
    "  --all    deletes all gone branches without prompting for selection, but still asks for confirmation\n"
    "  --force  uses git branch -D instead of -d\n";

constexpr std::string_view manualCommandsText =
    "Manual Git commands for the same workflow:\n"
    "\n"
    "1) Update remote branches and remove stale references:\n"
    "   git fetch --prune\n"
    "\n"
    "2) Show gone branches:\n"
    "   git branch -vv\n"
    "   (Branches marked with '[origin/xyz: gone]' are orphaned local branches)\n"
    "\n"
    "3) Delete a single branch (safe, only if it has been merged):\n"
    "   git branch -d <branch-name>\n"
    "\n"
    "4) Force deletion (even if it has not been merged):\n"
    "   git branch -D <branch-name>\n"
    "\n"
    "5) Automatically delete all gone branches:\n"
    "   git branch -vv | awk '/: gone]/{print $1}' | xargs -r git branch -D\n"
    "\n";

constexpr std::string_view cancelledText = "Cancelled, nothing was deleted.\n";

// Reports a failure as one labelled line on standard error and gives the
// status the run ends with. Where that line cannot be written there is
// nothing left to tell, so its own outcome is not looked at.
int endWithFailure(std::string_view label, const Failure& failure, int status) {
    writeLine(Stream::error, {label, failure.text()});
    return status;
}

// A run whose report cannot be written must not go on as if it had been
// read: nobody saw the list that a deletion would act on.
int outputFailed(const Failure& failure) {
    return endWithFailure("Output failed:", failure, exitEnvironmentFailed);
}

// `status`, unless writing what the run ends with failed.
int endWith(const Failure& written, int status) {
    return written ? outputFailed(written) : status;
}

Failure writeNumberedList(const std::vector<std::string>& gone, const std::string& cur) {
    std::string list = "\nLocal branches found with a deleted remote (gone):\n\n";
    for (std::size_t index = 0; index < gone.size(); ++index) {
        const std::string_view marker = gone[index] == cur ? "  (current branch, skipped)" : "";
        list.append("  ").append(padLeft(static_cast<std::int64_t>(index + 1), 2)).append(") ");
        list.append(gone[index]).append(marker).append("\n");
    }
    return write(Stream::output, list);
}

// What the selection prompt gave: the chosen numbers, or the status with
// which the run ends there.
struct Choice {
    std::set<std::int64_t> numbers;
    std::optional<int> endStatus;
};

Choice askSelection(LineReader& reader, std::int64_t count) {
    if (const Failure written = write(Stream::output, "\nEnter your selection, e.g. 1,3-5 or all. Leave blank to cancel.\n")) {
        return {{}, outputFailed(written)};
    }
    const Outcome<std::string> in = readLine(reader, "Selection: ");
    if (in.failure) return {{}, endWithFailure("Input failed:", in.failure, exitEnvironmentFailed)};
    if (trim(in.value).empty()) return {{}, endWith(write(Stream::output, cancelledText), exitSuccess)};
    Outcome<std::set<std::int64_t>> selected = parseSelection(in.value, count);
    if (selected.failure) return {{}, endWithFailure("Invalid selection:", selected.failure, exitWrongUsage)};
    return {std::move(selected.value), std::nullopt};
}

int deleteBranches(const std::vector<std::string>& toDelete, bool force) {
    if (const Failure written = write(Stream::output, "\nDeleting branches...\n")) return outputFailed(written);
    std::string failed;
    for (const std::string& name : toDelete) {
        const BranchDeletion deletion = deleteBranch(name, force);
        // Where Git ran to its end it has already told the user why; only
        // a Git that did not needs a word from the program.
        if (deletion.unexplained) writeLine(Stream::error, {"Failed to run", deletion.unexplained.text()});
        if (deletion.remains) failed += name + "\n";
    }
    if (failed.empty()) return endWith(writeLine(Stream::output, {"Done."}), exitSuccess);
    return endWith(write(Stream::output, "\nDone, but these branches could not be deleted:\n" + failed +
                                             "Tip: without --force, Git only deletes branches it considers safe.\n"),
                   exitSuccess);
}

int deletionDialogue(const std::vector<std::string>& gone, const std::string& cur, bool force, bool autoAll) {
    const auto count = static_cast<std::int64_t>(gone.size());
    LineReader reader;
    std::set<std::int64_t> selected;
    if (autoAll) {
        for (std::int64_t number = 1; number <= count; ++number) selected.insert(number);
    } else {
        Choice choice = askSelection(reader, count);
        if (choice.endStatus) return *choice.endStatus;
        selected = std::move(choice.numbers);
    }

    std::vector<std::string> toDelete;
    for (const std::int64_t number : selected) {
        // The numbers are the 1-based positions of the list shown.
        const std::string& name = gone[static_cast<std::size_t>(number - 1)];
        if (name != cur) toDelete.push_back(name);
    }
    sortByBytes(toDelete);
    if (toDelete.empty()) {
        return endWith(writeLine(Stream::output, {"Nothing to delete (current branch will not be deleted)."}),
                       exitSuccess);
    }

    std::string finalList = "\nThe following branches will be deleted:\n";
    for (const std::string& name : toDelete) finalList += "  - " + name + "\n";
    if (const Failure written = write(Stream::output, finalList + "\n")) return outputFailed(written);
    // A failed read leaves the answer empty, which refuses.
    const Outcome<std::string> confirm = readLine(reader, "Really delete? (y/N): ");
    if (!equalsIgnoringCase(confirm.value, "y")) return endWith(write(Stream::output, cancelledText), exitSuccess);
    return deleteBranches(toDelete, force);
}

}  // namespace

int main(int argc, char** argv) {
    prepareConsole();
    bool force = false;
    bool autoAll = false;
    bool showOnly = false;
    bool info = false;
    for (const std::string& argument : programArguments(argc, argv)) {
        if (argument == "--force") {
            force = true;
        } else if (argument == "--all") {
            autoAll = true;
        } else if (argument == "--info") {
            info = true;
        } else if (argument == "--show") {
            showOnly = true;
        } else if (argument == "-h" || argument == "--help") {
            return endWith(write(Stream::output, usageText), exitSuccess);
        } else {
            write(Stream::error, "Unkown Argument: " + argument + "\n");
            return exitWrongUsage;
        }
    }
    if (info) return endWith(write(Stream::output, manualCommandsText), exitSuccess);

    if (!inGitRepo()) {
        writeLine(Stream::error, {"Error: This is not a Git repository (or you are not inside the working tree)."});
        return exitEnvironmentFailed;
    }
    // Announced even when Git then cannot start, so the failure below has
    // its context.
    if (const Failure written = writeLine(Stream::output, {"Git fetch with prune..."})) return outputFailed(written);
    if (const Failure fetched = fetchPrune()) return endWithFailure("Fetch failed:", fetched, exitEnvironmentFailed);
    const Outcome<std::string> vv = runGit({"branch", "-vv"});
    if (vv.failure) return endWithFailure("Failed to run git branch -vv:", vv.failure, exitEnvironmentFailed);
    std::vector<std::string> gone = parseGoneBranches(vv.value);
    if (!gone.empty()) {
        Outcome<std::vector<std::string>> confirmed = confirmGone(gone);
        if (confirmed.failure) {
            return endWithFailure("Failed to run git for-each-ref:", confirmed.failure, exitEnvironmentFailed);
        }
        gone = std::move(confirmed.value);
    }
    if (gone.empty()) return endWith(writeLine(Stream::output, {"No gone branches found."}), exitSuccess);
    // Without a name for the checked-out branch nothing is marked; Git has
    // already said why.
    const Outcome<std::string> head = currentBranch();
    const std::string cur = head.failure ? std::string() : head.value;
    if (const Failure written = writeNumberedList(gone, cur)) return outputFailed(written);
    if (showOnly) return exitSuccess;
    return deletionDialogue(gone, cur, force, autoAll);
}
