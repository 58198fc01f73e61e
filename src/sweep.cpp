#include "sweep.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "deletions.h"
#include "ending.h"
#include "selection.h"
#include "text.h"

namespace {

// The question, then the answer. A prompt nobody sees does not change the
// answer that is typed, so its write is not looked at.
Outcome<std::string> ask(LineReader& reader, const Writer& out, std::string_view prompt) {
    out(Stream::output, prompt);
    return readLine(reader);
}

std::optional<Ending> endUnlessInWorkTree(Git& git) {
    WorkTreeCheck check = git.inWorkTree();
    switch (check.place) {
    case WorkTreePlace::inside:
        return std::nullopt;
    case WorkTreePlace::outside:
        return endsAs(Ending::outsideWorkTree);
    case WorkTreePlace::noGit:
        return endsAs(Ending::gitMissing, check.failure);
    case WorkTreePlace::unanswered:
        break;
    }
    Ending ending = endsAs(Ending::workTreeUnanswered, check.failure);
    ending.gitSaid = std::move(check.gitSaid);
    return ending;
}

// The branches that `git branch -vv` shows gone and Git's refs confirm.
OrEnding<std::vector<GoneBranch>> goneBranches(Git& git) {
    Outcome<std::vector<std::string>> listed = git.listedAsGone();
    if (listed.failure) return {{}, endsAs(Ending::listingFailed, listed.failure)};
    if (listed.value.empty()) return {};
    Outcome<std::vector<GoneBranch>> confirmed = git.confirmGone(listed.value);
    if (confirmed.failure) return {{}, endsAs(Ending::confirmationFailed, confirmed.failure)};
    return {std::move(confirmed.value), std::nullopt};
}

std::string numberedList(const std::vector<GoneBranch>& gone) {
    std::string list = "\nLocal branches found with a deleted remote (gone):\n\n";
    for (std::size_t index = 0; index < gone.size(); ++index) {
        const std::string_view marker = gone[index].checkedOutHere ? "  (current branch, skipped)" : "";
        list.append("  ").append(padLeft(static_cast<std::int64_t>(index + 1), 2)).append(") ");
        list.append(gone[index].name).append(marker).append("\n");
    }
    return list;
}

// The branches the user picks from the list.
OrEnding<std::vector<GoneBranch>> askSelection(LineReader& reader, const Writer& out,
                                               const std::vector<GoneBranch>& gone) {
    if (std::optional<Ending> end =
            endUnlessWritten(out, "\nEnter your selection, e.g. 1,3-5 or all. Leave blank to cancel.\n")) {
        return {{}, end};
    }
    const Outcome<std::string> in = ask(reader, out, "Selection: ");
    if (in.failure) return {{}, endsAs(Ending::inputFailed, in.failure)};
    // The line comes trimmed.
    if (in.value.empty()) return {{}, endsAs(Ending::cancelled)};
    const Outcome<std::set<std::int64_t>> selected = parseSelection(in.value, static_cast<std::int64_t>(gone.size()));
    if (selected.failure) return {{}, endsAs(Ending::invalidSelection, selected.failure)};
    const Outcome<std::vector<std::size_t>> positions = positionsIn(gone.size(), selected.value);
    if (positions.failure) return {{}, endsAs(Ending::invalidSelection, positions.failure)};
    std::vector<GoneBranch> chosen;
    for (const std::size_t position : positions.value) chosen.push_back(gone[position]);
    return {std::move(chosen), std::nullopt};
}

// The chosen branches that may be deleted, in list order.
std::vector<GoneBranch> withoutTheCheckedOut(const std::vector<GoneBranch>& chosen) {
    std::vector<GoneBranch> toDelete;
    for (const GoneBranch& branch : chosen) {
        if (!branch.checkedOutHere) toDelete.push_back(branch);
    }
    return toDelete;
}

std::optional<Ending> endUnlessConfirmed(LineReader& reader, const Writer& out,
                                         const std::vector<GoneBranch>& toDelete) {
    std::string finalList = "\nThe following branches will be deleted:\n";
    for (const GoneBranch& branch : toDelete) finalList += "  - " + branch.name + "\n";
    if (std::optional<Ending> end = endUnlessWritten(out, finalList + "\n")) return end;
    // A failed read refuses, as any answer but "y" does.
    const Outcome<std::string> answer = ask(reader, out, "Really delete? (y/N): ");
    if (!answer.failure && equalsIgnoringCase(answer.value, "y")) return std::nullopt;
    return endsAs(Ending::cancelled);
}

Ending run(Git& git, LineReader& reader, const Writer& out, const Interrupts& interrupts, const SweepOptions& options) {
    if (std::optional<Ending> end = endUnlessInWorkTree(git)) return *end;
    // Announced even when Git then cannot start, so the failure below has
    // its context.
    if (std::optional<Ending> end = endUnlessWritten(out, "Git fetch with prune...\n")) return *end;
    if (const Failure fetched = git.fetchPrune()) return endsAs(Ending::fetchFailed, fetched);
    const OrEnding<std::vector<GoneBranch>> gone = goneBranches(git);
    if (gone.ending) return *gone.ending;
    if (gone.value.empty()) return endsAs(Ending::nothingGone);
    // A Git that cannot tell which branch is checked out ends the run
    // before a list whose marks would be in doubt.
    const Outcome<std::string> head = git.currentBranch();
    if (head.failure) return endsAs(Ending::headUnknown, head.failure);
    const std::string& current = head.value;
    if (std::optional<Ending> end = endUnlessWritten(out, numberedList(gone.value))) return *end;
    if (options.showOnly) return endsAs(Ending::listed);

    const OrEnding<std::vector<GoneBranch>> chosen =
        options.autoAll ? OrEnding<std::vector<GoneBranch>>{gone.value, {}} : askSelection(reader, out, gone.value);
    if (chosen.ending) return *chosen.ending;
    // The numbers ascend and the list is in byte order, so this is too.
    const std::vector<GoneBranch> toDelete = withoutTheCheckedOut(chosen.value);
    if (toDelete.empty()) return endsAs(Ending::nothingToDelete);
    if (std::optional<Ending> end = endUnlessConfirmed(reader, out, toDelete)) return *end;

    const OrEnding<Kept> kept = keptAfterAll(git, toDelete);
    if (kept.ending) return *kept.ending;
    // From the first deletion on, an interrupt must leave the user a true
    // report; until then it ends the run with nothing deleted.
    interrupts.hold();
    if (std::optional<Ending> end = endUnlessWritten(out, "\nDeleting branches...\n")) return *end;
    const Deletions deletions = deleteChosen(git, out, interrupts.came, toDelete, kept.value, options.force);
    return report(git, toDelete, kept.value, deletions, current, options.force, interrupts.came);
}

}  // namespace

int sweep(Git& git, LineReader& reader, const Writer& out, const Interrupts& interrupts, const SweepOptions& options) {
    return finish(out, run(git, reader, out, interrupts, options));
}
