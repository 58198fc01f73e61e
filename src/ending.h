#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "failure.h"

inline constexpr int exitSuccess = 0;
inline constexpr int exitEnvironmentFailed = 1;
inline constexpr int exitWrongUsage = 2;
// An interrupt stopped the run, as shells report SIGINT.
inline constexpr int exitInterrupted = 130;

// How a run ends. The stages decide it; `finish` words it and gives its
// status.
struct Ending {
    enum Kind {
        listed,              // the list was all that was asked for
        nothingGone,
        cancelled,
        nothingToDelete,
        reported,            // the deletions ran: `notDeleted` and `tip` say what is left
        outsideWorkTree,
        gitMissing,
        workTreeUnanswered,  // Git would not say: `gitSaid` holds its reason where it gave one
        fetchFailed,
        listingFailed,
        confirmationFailed,
        headUnknown,
        inputFailed,
        invalidSelection,
        checkFailed,
        gitLost,             // a Git that may still run: nothing after it can be known
        reportFailed,
        outputFailed,
    };
    Kind kind = listed;
    Failure failure;  // what went wrong, where something did
    std::string gitSaid;
    std::vector<std::string> notDeleted;  // the chosen branches still there, in order
    bool tip = false;                     // a branch that Git refused is among them
    // A line for each refused branch whose work can be placed; or why none could.
    std::vector<std::string> whereWorkIs;
    Failure workUnknown;
    // After the deletions stopped early: the chosen branches never handed
    // to Git, and whether an interrupt stopped them.
    std::vector<std::string> notAttempted;
    bool interrupted = false;
    // Handed to Git before an interrupt, where what is left could not be read.
    std::vector<std::string> notKnownDeleted;
};

// A stage's result, or how the run ends there.
template <typename T>
struct OrEnding {
    T value{};
    std::optional<Ending> ending;
};

// An ending of `kind`, failed with `failure` where it is one that fails.
Ending endsAs(Ending::Kind kind, Failure failure = {});

// Writes `text` to standard output; where that fails, the run ends there:
// nobody saw what the next step would act on.
std::optional<Ending> endUnlessWritten(const Writer& out, std::string_view text);

// Writes how the run ended and gives the status it ends with. After an
// interrupt that status is the interrupt's, whatever the report's own end,
// so that a script that runs the program stops as well.
int finish(const Writer& out, const Ending& ending);
