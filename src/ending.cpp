#include "ending.h"

#include <array>

#include "text.h"

namespace {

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

std::string reportText(const Ending& ending) {
    if (ending.notDeleted.empty()) return "Done.\n";
    std::string report = ending.interrupted ? "\nInterrupted, these branches were not deleted:\n"
                                            : "\nDone, but these branches could not be deleted:\n";
    for (const std::string& name : ending.notDeleted) report += name + "\n";
    // Those never handed to Git are among the names above.
    if (ending.interrupted && !ending.notAttempted.empty()) {
        report += "Not attempted: " + std::to_string(ending.notAttempted.size()) + " of them.\n";
    }
    if (ending.tip) report += "Tip: without --force, Git only deletes branches it considers safe.\n";
    if (ending.whereWorkIs.empty()) return report;
    report += "\nWhere their work is:\n";
    for (const std::string& line : ending.whereWorkIs) report += line;
    return report;
}

// The line that names the chosen branches Git was never asked to delete.
std::string notAttemptedLine(const std::vector<std::string>& names) {
    return "Not attempted: " + joined(names) + "\n";
}

// The endings told as one labelled failure line, and their statuses.
struct LabelledFailure {
    Ending::Kind kind;
    std::string_view label;
    int status;
};

constexpr std::array labelledFailures = {
    LabelledFailure{Ending::gitMissing, "Git could not be found or started:", exitEnvironmentFailed},
    LabelledFailure{Ending::workTreeUnanswered, "Could not tell whether this is a Git work tree:", exitEnvironmentFailed},
    LabelledFailure{Ending::fetchFailed, "Fetch failed:", exitEnvironmentFailed},
    LabelledFailure{Ending::listingFailed, "Failed to run git branch -vv:", exitEnvironmentFailed},
    LabelledFailure{Ending::confirmationFailed, "Could not confirm which branches are gone:", exitEnvironmentFailed},
    LabelledFailure{Ending::headUnknown, "Could not tell which branch is checked out:", exitEnvironmentFailed},
    LabelledFailure{Ending::inputFailed, "Input failed:", exitEnvironmentFailed},
    LabelledFailure{Ending::invalidSelection, "Invalid selection:", exitWrongUsage},
    LabelledFailure{Ending::checkFailed, "Could not check the chosen branches before deleting them:",
                    exitEnvironmentFailed},
    LabelledFailure{Ending::reportFailed, "Could not check which branches remain:", exitEnvironmentFailed},
    LabelledFailure{Ending::outputFailed, "Output failed:", exitEnvironmentFailed},
};

int endWithLabelledFailure(const Writer& out, const Ending& ending) {
    for (const LabelledFailure& labelled : labelledFailures) {
        if (labelled.kind == ending.kind) return endWithFailure(out, labelled.label, ending.failure, labelled.status);
    }
    return exitEnvironmentFailed;
}

// The words of each ending, and its status.
int wordsOf(const Writer& out, const Ending& ending) {
    switch (ending.kind) {
    case Ending::listed:
        return exitSuccess;
    case Ending::nothingGone:
        return endWith(out, "No gone branches found.\n", exitSuccess);
    case Ending::cancelled:
        return endWith(out, "Cancelled, nothing was deleted.\n", exitSuccess);
    case Ending::nothingToDelete:
        return endWith(out, "Nothing to delete (current branch will not be deleted).\n", exitSuccess);
    case Ending::reported: {
        const int status = endWith(out, reportText(ending), exitSuccess);
        // The report stands as it is without it, and so does its status.
        if (status == exitSuccess && ending.workUnknown) {
            endWithFailure(out, "Could not tell where their work is:", ending.workUnknown, status);
        }
        return status;
    }
    case Ending::outsideWorkTree:
        out(Stream::error, "Error: This is not a Git repository (or you are not inside the working tree).\n");
        return exitEnvironmentFailed;
    case Ending::reportFailed: {
        const int status = endWithLabelledFailure(out, ending);
        if (!ending.notKnownDeleted.empty()) {
            out(Stream::error, "Not known to be deleted: " + joined(ending.notKnownDeleted) + "\n");
        }
        return status;
    }
    case Ending::gitLost:
        // What went wrong was said as it happened.
        if (!ending.notAttempted.empty()) out(Stream::error, notAttemptedLine(ending.notAttempted));
        return exitEnvironmentFailed;
    case Ending::workTreeUnanswered:
        // Git's reason, with the remedy it names (a safe.directory setting
        // for another user's repository), then how it ended.
        if (const std::string& said = ending.gitSaid; !said.empty()) {
            out(Stream::error, said.ends_with('\n') ? said : said + "\n");
        }
        break;
    default:
        break;
    }
    return endWithLabelledFailure(out, ending);
}

}  // namespace

int finish(const Writer& out, const Ending& ending) {
    if (!ending.interrupted) return wordsOf(out, ending);
    // A report that names what is left says it was interrupted itself.
    if (ending.kind != Ending::reported || ending.notDeleted.empty()) {
        const std::vector<std::string>& rest = ending.notAttempted;
        out(Stream::error, rest.empty() ? "Interrupted.\n" : "Interrupted. " + notAttemptedLine(rest));
    }
    wordsOf(out, ending);
    return exitInterrupted;
}

Ending endsAs(Ending::Kind kind, Failure failure) {
    Ending ending;
    ending.kind = kind;
    ending.failure = std::move(failure);
    return ending;
}

int endWith(const Writer& out, std::string_view text, int status) {
    const Failure writeFailed = out(Stream::output, text);
    return writeFailed ? outputFailed(out, writeFailed) : status;
}

