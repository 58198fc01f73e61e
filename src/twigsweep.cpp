// twigsweep: deletes local Git branches whose upstream is gone.

#include <new>
#include <string>
#include <string_view>

#include "child_process.h"
#include "console.h"
#include "git_access.h"
#include "line_reader.h"
#include "sweep.h"

namespace {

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
    "   git for-each-ref --format='%(if:equals=[gone])%(upstream:track)%(then)%(refname:lstrip=2)%(end)' refs/heads"
    " | xargs -r git branch -D\n"
    "\n";

// Writes `text` as the run's only words.
int only(std::string_view text) {
    const std::optional<Ending> end = endUnlessWritten(write, text);
    return end ? finish(write, *end) : exitSuccess;
}

// The whole run after the console is ready.
int run(int argc, char** argv) {
    prepareChildProcesses();
    SweepOptions options;
    bool info = false;
    for (const std::string& argument : programArguments(argc, argv)) {
        if (argument == "--force") {
            options.force = true;
        } else if (argument == "--all") {
            options.autoAll = true;
        } else if (argument == "--info") {
            info = true;
        } else if (argument == "--show") {
            options.showOnly = true;
        } else if (argument == "-h" || argument == "--help") {
            return only(usageText);
        } else {
            write(Stream::error, "Unkown Argument: " + argument + "\n");
            return exitWrongUsage;
        }
    }
    if (info) return only(manualCommandsText);
    GitProcesses git;
    // Owned here for the whole run, so that lines typed ahead wait for
    // their question.
    LineReader reader;
    const int status = sweep(git, reader, write, {holdInterrupts, interrupted}, options);
    return status == exitInterrupted ? endAsInterrupted(status) : status;
}

}  // namespace

int main(int argc, char** argv) {
    prepareConsole();
    // Memory is the one failure the standard library throws rather than
    // returns; the run ends on it as on any other, with one line.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        write(Stream::error, "Error: out of memory\n");
        return exitEnvironmentFailed;
    }
}
