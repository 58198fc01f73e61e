#include "ending.h"

#include "text.h"

namespace {

// What an ending says, and the status it ends with. `output` comes first:
// where it cannot be written, the run fails and `error` is not written.
struct Words {
    std::string output;
    std::string error;
    int status = exitEnvironmentFailed;
};

std::string failureLine(std::string_view label, const Failure& failure) {
    return lineOf({label, failure.text()});
}

Words toldAs(std::string output) {
    return {std::move(output), "", exitSuccess};
}

Words failedAs(std::string_view label, const Failure& failure, int status = exitEnvironmentFailed) {
    return {"", failureLine(label, failure), status};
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

std::string notAttemptedLine(const std::vector<std::string>& names) {
    return "Not attempted: " + joined(names) + "\n";
}

// Every kind has its row: a kind without one is a -Wswitch warning.
Words wordsOf(const Ending& ending) {
    const Failure& failure = ending.failure;
    Words words;
    switch (ending.kind) {
    case Ending::listed:
        words = toldAs("");
        break;
    case Ending::nothingGone:
        words = toldAs("No gone branches found.\n");
        break;
    case Ending::cancelled:
        words = toldAs("Cancelled, nothing was deleted.\n");
        break;
    case Ending::nothingToDelete:
        words = toldAs("Nothing to delete (current branch will not be deleted).\n");
        break;
    case Ending::reported:
        words = toldAs(reportText(ending));
        // The report stands without it, and so does its status.
        if (ending.workUnknown) words.error = failureLine("Could not tell where their work is:", ending.workUnknown);
        break;
    case Ending::outsideWorkTree:
        words = {"", "Error: This is not a Git repository (or you are not inside the working tree).\n",
                 exitEnvironmentFailed};
        break;
    case Ending::gitMissing:
        words = failedAs("Git could not be found or started:", failure);
        break;
    case Ending::workTreeUnanswered:
        words = failedAs("Could not tell whether this is a Git work tree:", failure);
        // Git's reason first: it names the remedy (a safe.directory setting
        // for another user's repository).
        if (const std::string& said = ending.gitSaid; !said.empty()) {
            words.error = (said.ends_with('\n') ? said : said + "\n") + words.error;
        }
        break;
    case Ending::fetchFailed:
        words = failedAs("Fetch failed:", failure);
        break;
    case Ending::listingFailed:
        words = failedAs("Failed to run git branch -vv:", failure);
        break;
    case Ending::confirmationFailed:
        words = failedAs("Could not confirm which branches are gone:", failure);
        break;
    case Ending::headUnknown:
        words = failedAs("Could not tell which branch is checked out:", failure);
        break;
    case Ending::inputFailed:
        words = failedAs("Input failed:", failure);
        break;
    case Ending::invalidSelection:
        words = failedAs("Invalid selection:", failure, exitWrongUsage);
        break;
    case Ending::checkFailed:
        words = failedAs("Could not check the chosen branches before deleting them:", failure);
        break;
    case Ending::gitLost:
        // What went wrong was said as it happened.
        words = {"", ending.notAttempted.empty() ? "" : notAttemptedLine(ending.notAttempted), exitEnvironmentFailed};
        break;
    case Ending::reportFailed:
        words = failedAs("Could not check which branches remain:", failure);
        if (!ending.notKnownDeleted.empty()) {
            words.error += "Not known to be deleted: " + joined(ending.notKnownDeleted) + "\n";
        }
        break;
    case Ending::outputFailed:
        // Where this line cannot be written either, nothing is left to tell.
        words = failedAs("Output failed:", failure);
        break;
    }
    return words;
}

// Writes `words` and gives the status the run ends with.
int tell(const Writer& out, const Words& words) {
    if (!words.output.empty()) {
        if (std::optional<Ending> end = endUnlessWritten(out, words.output)) return tell(out, wordsOf(*end));
    }
    if (!words.error.empty()) out(Stream::error, words.error);
    return words.status;
}

}  // namespace

int finish(const Writer& out, const Ending& ending) {
    if (!ending.interrupted) return tell(out, wordsOf(ending));
    // A report that names what is left says it was interrupted itself.
    if (ending.kind != Ending::reported || ending.notDeleted.empty()) {
        const std::vector<std::string>& rest = ending.notAttempted;
        out(Stream::error, rest.empty() ? "Interrupted.\n" : "Interrupted. " + notAttemptedLine(rest));
    }
    tell(out, wordsOf(ending));
    return exitInterrupted;
}

Ending endsAs(Ending::Kind kind, Failure failure) {
    Ending ending;
    ending.kind = kind;
    ending.failure = std::move(failure);
    return ending;
}

std::optional<Ending> endUnlessWritten(const Writer& out, std::string_view text) {
    if (const Failure writeFailed = out(Stream::output, text)) return endsAs(Ending::outputFailed, writeFailed);
    return std::nullopt;
}
