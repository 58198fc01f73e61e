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

constexpr std::string_view cancelledText = "Cancelled, nothing was deleted.";

void writeEmptyLine() {
    write(Stream::output, "\n");
}

void writeNumberedList(const std::vector<std::string>& gone, const std::string& cur) {
    writeEmptyLine();
    writeLine(Stream::output, {"Local branches found with a deleted remote (gone):"});
    writeEmptyLine();
    for (std::size_t index = 0; index < gone.size(); ++index) {
        const std::string_view marker = gone[index] == cur ? "  (current branch, skipped)" : "";
        write(Stream::output, "  " + padLeft(static_cast<std::int64_t>(index + 1), 2) + ") " + gone[index] +
                                  std::string(marker) + "\n");
    }
}

// What the selection prompt gave: the chosen numbers, or the status with
// which the run ends there.
struct Choice {
    std::set<std::int64_t> numbers;
    std::optional<int> endStatus;
};

Choice askSelection(LineReader& reader, std::int64_t count) {
    writeEmptyLine();
    writeLine(Stream::output, {"Enter your selection, e.g. 1,3-5 or all. Leave blank to cancel."});
    const Outcome<std::string> in = readLine(reader, "Selection: ");
    if (in.failure) {
        writeLine(Stream::error, {"Input failed:", in.failure.text()});
        return {{}, exitEnvironmentFailed};
    }
    if (trim(in.value).empty()) {
        writeLine(Stream::output, {cancelledText});
        return {{}, exitSuccess};
    }
    Outcome<std::set<std::int64_t>> selected = parseSelection(in.value, count);
    if (selected.failure) {
        writeLine(Stream::error, {"Invalid selection:", selected.failure.text()});
        return {{}, exitWrongUsage};
    }
    return {std::move(selected.value), std::nullopt};
}

void deleteBranches(const std::vector<std::string>& toDelete, bool force) {
    writeEmptyLine();
    writeLine(Stream::output, {"Deleting branches..."});
    std::string failed;
    for (const std::string& name : toDelete) {
        // Git has already told the user why; the name is enough here.
        if (deleteBranch(name, force)) failed += name + "\n";
    }
    if (failed.empty()) {
        writeLine(Stream::output, {"Done."});
        return;
    }
    writeEmptyLine();
    writeLine(Stream::output, {"Done, but these branches could not be deleted:"});
    write(Stream::output, failed);
    writeLine(Stream::output, {"Tip: without --force, Git only deletes branches it considers safe."});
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
        writeLine(Stream::output, {"Nothing to delete (current branch will not be deleted)."});
        return exitSuccess;
    }

    writeEmptyLine();
    writeLine(Stream::output, {"The following branches will be deleted:"});
    for (const std::string& name : toDelete) writeLine(Stream::output, {"  -", name});
    writeEmptyLine();
    // A failed read leaves the answer empty, which refuses.
    const Outcome<std::string> confirm = readLine(reader, "Really delete? (y/N): ");
    if (!equalsIgnoringCase(confirm.value, "y")) {
        writeLine(Stream::output, {cancelledText});
        return exitSuccess;
    }
    deleteBranches(toDelete, force);
    return exitSuccess;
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
            write(Stream::output, usageText);
            return exitSuccess;
        } else {
            write(Stream::error, "Unkown Argument: " + argument + "\n");
            return exitWrongUsage;
        }
    }
    if (info) {
        write(Stream::output, manualCommandsText);
        return exitSuccess;
    }

    if (!inGitRepo()) {
        writeLine(Stream::error, {"Error: This is not a Git repository (or you are not inside the working tree)."});
        return exitEnvironmentFailed;
    }
    if (const Failure fetched = fetchPrune()) {
        writeLine(Stream::error, {"Fetch failed:", fetched.text()});
        return exitEnvironmentFailed;
    }
    const Outcome<std::string> vv = runGit({"branch", "-vv"});
    if (vv.failure) {
        writeLine(Stream::error, {"Failed to run git branch -vv:", vv.failure.text()});
        return exitEnvironmentFailed;
    }
    const std::vector<std::string> gone = parseGoneBranches(vv.value);
    if (gone.empty()) {
        writeLine(Stream::output, {"No gone branches found."});
        return exitSuccess;
    }
    // Without a name for the checked-out branch nothing is marked; Git has
    // already said why.
    const std::string cur = currentBranch().value;
    writeNumberedList(gone, cur);
    if (showOnly) return exitSuccess;
    return deletionDialogue(gone, cur, force, autoAll);
}
