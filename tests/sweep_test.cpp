/*
 * Drives `sweep` from its first question to Git through to its exit status, against a Git that
 * answers from a table. A case adjusts the usual `Answers`; `runCases` builds a `TableGit` from
 * them, feeds in the typed input, collects both output streams and compares texts, status and
 * calls. Interrupts are simulated through state in `TableGit`, which a Git call or a write can set
 * and which `sweep` reads back through the callbacks it is given. Calls are compared as a
 * multiset, so a case to which order matters must say so separately.
 */
#include "sweep.h"
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

using Names = std::vector<std::string>;
// The calls to Git, and the hold of interrupts, as often as each was made.
using Calls = std::multiset<std::string>;

// What the stand-in Git answers.
struct Answers {
    // The empty second and third fields are Git's own words and the failure, which the cases fill
    // in when Git could not answer.
    WorkTreeCheck workTree{WorkTreePlace::inside, {}, {}};
    Failure fetch;
    // With these three names the list runs from 1 to 3, and `cur`, the number 3, is the branch the
    // run must leave alone. Most expected texts and calls below are built on these names and their
    // order.
    Outcome<Names> listed = succeed(Names{"a", "b", "cur"});
    // Unset: every listed branch is confirmed, pointing at "c-NAME", the
    // one `head` names marked as this work tree's.
    std::optional<Outcome<std::vector<GoneBranch>>> confirmed;
    // An empty name stands for a detached HEAD: then no branch is marked, and `cur` can be chosen
    // like the others.
    Outcome<std::string> head = succeed(std::string("cur"));
    // The branches that changed after they were listed: their commit now,
    // or none where they no longer exist.
    std::map<std::string, std::optional<std::string>> changed;
    // When set, it wins over the tables of changes, check-outs, new targets and upstreams, since
    // no tip is handed back at all.
    Failure tipsNow;                               // how reading the tips again fails
    std::map<std::string, CheckedOut> checkedOut;  // where chosen branches are checked out by then
    // The chosen symbolic refs that lead elsewhere by then: to the ref
    // named, or nowhere.
    std::map<std::string, std::optional<std::string>> retargeted;
    // The values are full ref names, such as `refs/remotes/origin/a`; the message to the user is
    // expected to show `origin/a`.
    std::map<std::string, std::string> upstreamsBack;  // the chosen branches whose upstreams exist by then
    // Empty means that no deletion is interrupted, because no listed branch has an empty name.
    std::string interruptedWhileDeleting;              // the branch whose deletion an interrupt comes during
    // The presence of an entry matters as well as its content: unless `existing` is set, a branch
    // with an entry here also counts as still there afterwards. An entry for a Git that died after
    // deleting therefore needs `existing` set too.
    std::map<std::string, BranchDeletion> deletions;   // a name not here is deleted
    // What Git's refs hold after the deletions; unset: the branches whose
    // deletion went otherwise than `deletions` says by default.
    std::optional<Outcome<Names>> existing;
    // Set: an interrupt comes while Git lists what is left the first time,
    // and this is what that listing gives.
    std::optional<Outcome<Names>> existingWhenInterrupted;
    // Where the refused branches' work is; by default every one's tip is
    // in HEAD's history.
    Outcome<WorkEvidence> work;
    // The interrupt comes in addition to the answer in `work`; a case that wants the call to fail
    // as well sets both.
    bool interruptedWhileTellingWork = false;
};

// Git as a table: each operation answers from `Answers`, and every call is
// noted, in order, in `calls`.
class TableGit final : public Git {
public:
    explicit TableGit(Answers answers) : answers_(std::move(answers)) {}

    WorkTreeCheck inWorkTree() override {
        calls.emplace_back("inWorkTree");
        return answers_.workTree;
    }
    Failure fetchPrune() override {
        calls.emplace_back("fetchPrune");
        return answers_.fetch;
    }
    Outcome<Names> listedAsGone() override {
        calls.emplace_back("listedAsGone");
        return answers_.listed;
    }
    // Noting the names lets a case check exactly which listed branches were passed on. A set
    // `confirmed` replaces the whole answer, marks included, so a case that sets it must mark the
    // branches of this work tree itself.
    Outcome<std::vector<GoneBranch>> confirmGone(const Names& listed) override {
        calls.push_back("confirmGone " + joined(listed));
        if (answers_.confirmed) return *answers_.confirmed;
        std::vector<GoneBranch> gone;
        // This work tree stands on the branch HEAD names, as its ref listing marks.
        const std::string head = answers_.head.failure ? "" : answers_.head.value;
        // The commit is made from the name, `c-a` for `a`, and `tipsNow` makes it in the same way,
        // so a branch counts as unchanged until a case says otherwise. With a detached HEAD,
        // `head` is empty and equals no name, so no branch gets the mark.
        for (const std::string& name : listed) gone.push_back({name, "c-" + name, "", name == head});
        return succeed(gone);
    }
    // Starts each chosen branch as it was listed, then lays the tables of `Answers` over it one
    // after the other: a new commit, a new target, a live upstream, a check-out. One branch may be
    // in several tables at once, which is how a case tests which reason is told first.
    Outcome<std::vector<BranchTip>> tipsNow(const std::vector<GoneBranch>& chosen) override {
        calls.push_back("tipsNow " + joined(namesOf(chosen)));
        if (answers_.tipsNow) return fail<std::vector<BranchTip>>(answers_.tipsNow);
        std::vector<BranchTip> tips;
        for (const GoneBranch& branch : chosen) {
            const std::string& name = branch.name;
            const auto changed = answers_.changed.find(name);
            BranchTip tip{name, "c-" + name, "c", branch.leadsTo};
            // Git abbreviates an id to a prefix of its own.
            if (changed != answers_.changed.end()) {
                // A branch that no longer exists is left out of the answer instead of being
                // returned with an empty commit; its absence is what the run has to notice.
                if (!changed->second) continue;
                tip.tip = *changed->second;
                // `feedface` becomes `feed`, the short id expected in the message about a moved
                // branch. An untouched branch has the short id `c`.
                tip.shortTip = changed->second->substr(0, 4);
            }
            if (const auto retargeted = answers_.retargeted.find(name); retargeted != answers_.retargeted.end()) {
                // An entry without a value means that the alias leads nowhere: it still names a
                // target, but both ids are empty. An entry with an empty string is a different
                // case: the ref is no alias any more and keeps its commit.
                tip.leadsTo = retargeted->second.value_or("refs/heads/nothing");
                if (!retargeted->second) tip.tip = tip.shortTip = "";
            }
            if (const auto back = answers_.upstreamsBack.find(name); back != answers_.upstreamsBack.end()) {
                tip.liveUpstream = back->second;
            }
            // The entry holds the branch that is really checked out and the folder. If that branch
            // is not the chosen one, the chosen one is an alias that leads to it, and the message
            // is worded differently.
            if (const auto where = answers_.checkedOut.find(name); where != answers_.checkedOut.end()) {
                tip.checkedOut = where->second;
            }
            tips.push_back(std::move(tip));
        }
        return succeed(tips);
    }
    Outcome<std::string> currentBranch() override {
        calls.emplace_back("currentBranch");
        return answers_.head;
    }
    // The flag is part of the noted call, so a case tells a forced deletion from a plain one by
    // `delete -D a` against `delete -d a`.
    BranchDeletion deleteBranch(const std::string& name, bool force) override {
        calls.push_back(std::string(force ? "delete -D " : "delete -d ") + name);
        // The interrupt is set before the answer goes back, so `sweep` has both when the call
        // returns: how this deletion went, and that no other may start.
        if (name == answers_.interruptedWhileDeleting) interrupted = true;
        const auto found = answers_.deletions.find(name);
        // A name without an entry gets the default value, which stands for a deletion that Git
        // reported as done.
        return found == answers_.deletions.end() ? BranchDeletion{} : found->second;
    }
    // Three answers are tried in turn: the one for a listing during which the interrupt comes, the
    // one the case fixed, and last a list derived from `deletions`. The noted call carries all
    // chosen names, including those the run held back and gave to no deletion.
    Outcome<Names> existingBranches(const std::vector<GoneBranch>& chosen) override {
        const Names names = namesOf(chosen);
        calls.push_back("existingBranches " + joined(names));
        // Setting `interrupted` makes this answer good for one call. If the run asks again, it
        // gets `existing` or the derived list, which lets a case fail the first listing and answer
        // the second. The answer is also passed over when an interrupt came earlier in the run.
        if (answers_.existingWhenInterrupted && !interrupted) {
            interrupted = true;
            return *answers_.existingWhenInterrupted;
        }
        if (answers_.existing) return *answers_.existing;
        Names left;
        for (const std::string& name : names) {
            // With `a` and `b` chosen and an entry for `a` alone, the answer is `a`. The order is
            // that of the chosen branches, not that of the map.
            if (answers_.deletions.contains(name)) left.push_back(name);
        }
        return succeed(left);
    }

    Outcome<WorkEvidence> workOf(const Names& refused) override {
        calls.push_back("workOf " + joined(refused));
        // Set before the answer is returned, so a run that looks at the interrupt after this call
        // finds it, whether `work` is a success or a failure.
        if (answers_.interruptedWhileTellingWork) interrupted = true;
        return answers_.work;
    }

    // The run's interrupts, their hold noted among the calls to Git: they
    // come only where `Answers` or the case says.
    Interrupts interrupts() {
        // Both callbacks point back to this object, so it must outlive the run and must not be
        // moved after they are handed out. `runCases` keeps it in a local variable for the whole
        // of the case.
        return {[this] {
                    calls.emplace_back("hold interrupts");
                    held = true;
                },
                [this] { return interrupted; }};
    }

    // An interrupt from outside: noted once they are held; before that it
    // ends the process, with no report.
    void interrupt() { (held ? interrupted : endedByInterrupt) = true; }

    Names calls;  // in order
    // Set from inside a deletion, a listing or the question about work, and by `interrupt`.
    // Nothing resets it, so an interrupt lasts until the end of the run.
    bool interrupted = false;
    bool held = false;
    bool endedByInterrupt = false;

private:
    Answers answers_;
};

// A run, and what the user sees of it and what Git is asked.
struct SweepCase {
    // The cases name these members with designated initialisers, which C++ accepts only in the
    // order of declaration. Moving a member here can stop cases from compiling. This text is also
    // the trace shown with a failed check, so it should say which rule broke.
    std::string what;
    // Left empty, the run gets the usual answers; `runCases` tests for that before it calls the
    // function.
    std::function<void(Answers&)> answers = {};  // changes to the usual answers
    SweepOptions options = {};
    std::string input = {};  // what the user types
    std::string output = {};
    std::string error = {};
    int status = exitSuccess;
    Calls calls = {};
    // Where the order is the rule: these calls come in this order, and no
    // call comes after `lastCall`.
    Names order = {};
    // Compared just when it is not empty. It proves that the run stopped there, which the multiset
    // of calls alone does not show.
    std::string lastCall = {};
    // The failure applies to the whole write, so none of its text may appear in `output`, not even
    // the part before the words given here.
    std::string failingWrite = {};      // a write to standard output that holds this text fails
    std::string interruptAtWrite = {};  // an interrupt comes once the output that holds this text is written
};

// A source that hands over all of `input` in one read, then the end.
ByteSource typed(std::string input) {
    // The lambda owns the text and shortens it as it is read, so it has to be mutable. Input
    // longer than the buffer is handed over in pieces; once it is used up, a read of size 0 marks
    // the end.
    return [input = std::move(input)](std::span<char> buffer) mutable {
        const std::size_t size = std::min(input.size(), buffer.size());
        input.copy(buffer.data(), size);
        input.erase(0, size);
        return succeed(size);
    };
}

// The expected outputs are put together from these pieces. They are initialised from top to
// bottom, and the two listings use `fetching`, so it must stay above them.
const std::string fetching = "Git fetch with prune...\n";
const std::string listing = fetching +
                            "\nLocal branches found with a deleted remote (gone):\n\n"
                            "   1) a\n   2) b\n   3) cur  (current branch, skipped)\n";
// What is shown when HEAD is detached: the same three branches and numbers, without the mark on
// the third.
const std::string unmarkedListing = fetching +
                                    "\nLocal branches found with a deleted remote (gone):\n\n"
                                    "   1) a\n   2) b\n   3) cur\n";
const std::string ask = "\nEnter your selection, e.g. 1,3-5 or all. Leave blank to cancel.\nSelection: ";
// The prompt has no line break, and what the user types is not part of the output. In the expected
// texts the next message therefore follows straight after it, or after the line break with which
// that message begins.
const std::string confirm = "Really delete? (y/N): ";
const std::string cancelled = "Cancelled, nothing was deleted.\n";
// Expected after the report just where a branch that Git refused is among those left. A branch
// that was held back, whose Git died or whose Git never started does not bring it out.
const std::string tip = "Tip: without --force, Git only deletes branches it considers safe.\n";
// The three flags are force, all and show, in that order, and they are given by position. Swapping
// two would still compile and would test another option.
const SweepOptions showing{false, false, true};
const SweepOptions choosingAll{false, true, false};
const SweepOptions forcingAll{true, true, false};
// The calls of a run that gets as far as showing the list. A case that expects just these proves
// that no deletion was prepared.
const Calls reported = {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a b cur", "currentBranch"};

// Gives the heading, one line for each name and an empty line before the question. For `a` and `b`
// the names appear as `  - a` and `  - b`, in the order passed in.
std::string finalList(const Names& names) {
    std::string text = "\nThe following branches will be deleted:\n";
    for (const std::string& name : names) text += "  - " + name + "\n";
    return text + "\n";
}

// Adds to a copy, so `reported` stays as it is for the next case. The multiset keeps repeats:
// passing `existingBranches a b` twice demands two such calls.
Calls callsThen(const Calls& more) {
    Calls calls = reported;
    calls.insert(more.begin(), more.end());
    return calls;
}

Failure failed(const char* text) {
    return Failure::because(text);
}

// Those of `calls` that are in `order`, in the order they were made.
Names inOrder(const Names& calls, const Names& order) {
    // Calls that are not in `order` are dropped, so others may come in between. Repeats are kept,
    // so a call made twice gives a longer list and no longer equals an `order` that names it once.
    Names made;
    for (const std::string& call : calls) {
        if (std::find(order.begin(), order.end(), call) != order.end()) made.push_back(call);
    }
    return made;
}

void runCases(const std::vector<SweepCase>& cases) {
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.what);
        Answers answers;
        // Calling an empty `std::function` throws `std::bad_function_call`, and many cases leave
        // this one empty.
        if (c.answers) c.answers(answers);
        TableGit git(std::move(answers));
        LineReader reader{typed(c.input), {}};
        std::string output;
        std::string error;
        // An empty text is found in every string, so without the first test each write would fail,
        // and each would bring an interrupt, in the cases that ask for neither.
        const auto holds = [](std::string_view text, const std::string& part) {
            return !part.empty() && text.find(part) != text.npos;
        };
        // The writer refers to the case's texts and to `git`, all locals declared above it that
        // outlive the call to `sweep`.
        const Writer out = [&](Stream stream, std::string_view text) {
            // The check comes before the text is stored, so a failed write leaves nothing in
            // `output`. Only standard output can fail here, which leaves the run able to report
            // the failure on standard error.
            if (stream == Stream::output && holds(text, c.failingWrite)) return failed("No space left on device");
            (stream == Stream::output ? output : error).append(text);
            // The text is stored first and the interrupt follows, like a user who reads the line
            // and then presses Ctrl-C. If interrupts are not held by then, this is noted as the
            // end of the process and the check after the run fails.
            if (stream == Stream::output && holds(text, c.interruptAtWrite)) git.interrupt();
            return Failure{};
        };
        EXPECT_EQ(sweep(git, reader, out, git.interrupts(), c.options), c.status);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(git.endedByInterrupt) << "an interrupt came before they were held";
        // A missing, an extra or a repeated call fails here. A case therefore states not only what
        // Git must be asked but also what it must not be asked, such as any deletion after a
        // refusal.
        EXPECT_EQ(Calls(git.calls.begin(), git.calls.end()), c.calls);
        if (!c.order.empty()) {
            // The filtered calls must equal `order` itself, so each call named there has to be
            // made, as often as it is named and in that sequence.
            EXPECT_EQ(inOrder(git.calls, c.order), c.order);
        }
        if (!c.lastCall.empty()) {
            // `back` may not be used on an empty vector, so a run that made no call is compared as
            // an empty text and fails with a readable message.
            EXPECT_EQ(git.calls.empty() ? "" : git.calls.back(), c.lastCall);
        }
    }
}

// Follows the run stage by stage up to the list. Each failure must end the run at its own stage,
// which shows in `calls`: a failed fetch leaves `inWorkTree` and `fetchPrune`, a failed listing
// adds `listedAsGone` and nothing more. Finding nothing is a success, so those cases keep the
// default status.
TEST(Sweep, ReportsWhatIsGoneOrWhyNothingCouldBeListed) {
    runCases({
        {.what = "outside a work tree the run ends before any other Git",
         .answers = [](Answers& a) { a.workTree = {}; },
         .output = "",
         .error = "Error: This is not a Git repository (or you are not inside the working tree).\n",
         .status = exitEnvironmentFailed,
         .calls = {"inWorkTree"}},
        {.what = "a Git that cannot start ends the run with why",
         .answers =
             [](Answers& a) {
                 // The middle field stays empty because no Git ran that could have said something;
                 // the reason is in the failure alone.
                 a.workTree = {WorkTreePlace::noGit, {}, failed("not found")};
             },
         .output = "",
         .error = "Git could not be found or started: not found\n",
         .status = exitEnvironmentFailed,
         .calls = {"inWorkTree"}},
        {.what = "a repository Git will not open ends the run with Git's reason first",
         .answers =
             [](Answers& a) {
                 // Git's own words come first in the error output and get a line break added, as
                 // they end without one here. The run's own sentence with the failed command
                 // follows.
                 a.workTree = {WorkTreePlace::unanswered, "fatal: detected dubious ownership\n\tgit config fix",
                               failed("git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: exit status 128")};
             },
         .output = "",
         .error = "fatal: detected dubious ownership\n\tgit config fix\n"
                  "Could not tell whether this is a Git work tree: git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: exit "
                  "status 128\n",
         .status = exitEnvironmentFailed,
         .calls = {"inWorkTree"}},
        {.what = "a failed fetch ends the run after its announcement",
         .answers = [](Answers& a) { a.fetch = failed("exit status 128"); },
         .output = fetching,
         .error = "Fetch failed: exit status 128\n",
         .status = exitEnvironmentFailed,
         .calls = {"inWorkTree", "fetchPrune"}},
        {.what = "a failed listing ends the run before anything is confirmed",
         .answers = [](Answers& a) { a.listed = fail<Names>(failed("git branch -vv failed: exit status 3")); },
         .output = fetching,
         .error = "Failed to run git branch -vv: git branch -vv failed: exit status 3\n",
         .status = exitEnvironmentFailed,
         .calls = {"inWorkTree", "fetchPrune", "listedAsGone"}},
        {.what = "nothing listed: nothing gone, nothing confirmed",
         .answers = [](Answers& a) { a.listed = succeed(Names{}); },
         .output = fetching + "No gone branches found.\n",
         .calls = {"inWorkTree", "fetchPrune", "listedAsGone"}},
        {.what = "listed but none confirmed: nothing gone",
         .answers = [](Answers& a) { a.confirmed = succeed(std::vector<GoneBranch>{}); },
         .output = fetching + "No gone branches found.\n",
         .calls = {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a b cur"}},
        {.what = "a failed confirmation ends the run before the list",
         .answers =
             [](Answers& a) {
                 a.confirmed = fail<std::vector<GoneBranch>>(failed("git for-each-ref failed: exit status 3"));
             },
         .output = fetching,
         .error = "Could not confirm which branches are gone: git for-each-ref failed: exit status 3\n",
         .status = exitEnvironmentFailed,
         .calls = {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a b cur"}},
        {.what = "only what is confirmed is listed",
         .answers =
             [](Answers& a) {
                 // Numbers are given to the confirmed branches, not to the listed ones: `b` was
                 // second in the listing and is shown as 1.
                 a.confirmed = succeed(std::vector<GoneBranch>{{"b", "c-b"}});
             },
         .options = showing,
         .output = fetching + "\nLocal branches found with a deleted remote (gone):\n\n   1) b\n",
         .calls = {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a b cur", "currentBranch"}},
        {.what = "--show marks the checked-out branch and stops",
         .options = showing,
         .output = listing,
         .calls = reported},
        {.what = "without a checked-out branch nothing is marked",
         .answers = [](Answers& a) { a.head = succeed(std::string()); },
         .options = showing,
         .output = unmarkedListing,
         .calls = reported},
        {.what = "a Git that cannot tell which branch is checked out ends the run before the list",
         .answers =
             [](Answers& a) {
                 // The typed answers would carry the run through to deletions if it went on. That
                 // the calls end with `currentBranch` shows that it stops when it cannot know
                 // which branch to spare.
                 a.head = fail<std::string>(failed("git symbolic-ref --quiet HEAD failed: exit status 128"));
             },
         .input = "all\ny\n",
         .output = fetching,
         .error = "Could not tell which branch is checked out: git symbolic-ref --quiet HEAD failed: exit status 128\n",
         .status = exitEnvironmentFailed,
         .calls = reported},
        {.what = "a list that cannot be written ends the run before any question",
         .input = "1\ny\n",
         .output = fetching,
         .error = "Output failed: No space left on device\n",
         .status = exitEnvironmentFailed,
         .calls = reported,
         .failingWrite = "Local branches found"},
        {.what = "an announcement that cannot be written ends the run before the fetch",
         .output = "",
         .error = "Output failed: No space left on device\n",
         .status = exitEnvironmentFailed,
         .calls = {"inWorkTree"},
         .failingWrite = "Git fetch with prune"},
    });
}

// Follows a choice through to the report. The numbers become a set before anything is deleted, so
// `2,1-2` gives `a` and `b` once each, in list order. The checked-out branch may be chosen, but it
// is left out before the final list: `1-3` ends with `a` and `b`, and `3` alone leaves nothing to
// confirm.
TEST(Sweep, DeletesWhatIsChosenAndConfirmed) {
    // Only the first case states the order of the calls; the later ones check which calls are
    // made. An input of commas and blanks is no cancellation: it is a valid selection that happens
    // to be empty, and it gets the message about nothing to delete.
    runCases({
        {.what = "the chosen branches are read again, and interrupts held, before the first deletion; what is left "
                 "is read after the last",
         .options = choosingAll,
         .input = "y\n",
         .output = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"}),
         .order = {"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"}},
        {.what = "numbers and ranges delete each branch once, in list order",
         .input = "2,1-2\ny\n",
         .output = listing + ask + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {.what = "all deletes every branch but the checked-out one",
         .input = "all\nY\n",
         .output = listing + ask + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {.what = "--all asks no selection, only the confirmation",
         .options = choosingAll,
         .input = "y\n",
         .output = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {.what = "--force deletes with -D",
         .options = forcingAll,
         .input = "y\n",
         .output = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -D a", "delete -D b", "existingBranches a b"})},
        {.what = "only the checked-out branch chosen: nothing to delete",
         .input = "3\n",
         .output = listing + ask + "Nothing to delete (current branch will not be deleted).\n",
         .calls = reported},
        // The list's last number, and the first beyond it.
        {.what = "a range may end at the last number",
         .input = "1-3\ny\n",
         .output = listing + ask + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {.what = "the last number alone may be chosen",
         .input = "2,3\ny\n",
         .output = listing + ask + finalList({"b"}) + confirm + "\nDeleting branches...\nDone.\n",
         .calls = callsThen({"tipsNow b", "hold interrupts", "delete -d b", "existingBranches b"})},
        {.what = "a selection of no numbers: nothing to delete",
         .input = " , \n",
         .output = listing + ask + "Nothing to delete (current branch will not be deleted).\n",
         .calls = reported},
    });
}

// Whatever ends the run here, no case may contain a deletion among its calls. A blank line or a
// refusal is a normal end with the default status, a selection that does not parse is wrong usage,
// and a failed read or write counts as a failed environment.
TEST(Sweep, EndsWithoutDeletingWhenTheAnswersSaySo) {
    // The end of input is treated differently at the two questions. At the selection, `1` without
    // a line break fails the run, because the line may be incomplete; at the confirmation, the end
    // of input counts as a no. Where the announcement of the deletions fails, interrupts are
    // already held, since holding them comes first.
    runCases({
        {.what = "a blank line cancels", .input = " \t\n", .output = listing + ask + cancelled, .calls = reported},
        {.what = "an invalid selection ends the run as wrong usage",
         .input = "1,x\ny\n",
         .output = listing + ask,
         .error = "Invalid selection: Invalid Number: x\n",
         .status = exitWrongUsage,
         .calls = reported},
        {.what = "a range one past the last number is invalid",
         .input = "1-4\ny\n",
         .output = listing + ask,
         .error = "Invalid selection: Range outside of 1..3: 1-4\n",
         .status = exitWrongUsage,
         .calls = reported},
        {.what = "the number one past the last is invalid",
         .input = "4\ny\n",
         .output = listing + ask,
         .error = "Invalid selection: Range outside of 1..3: 4\n",
         .status = exitWrongUsage,
         .calls = reported},
        {.what = "input that ends before the selection fails the run",
         .input = "1",
         .output = listing + ask,
         .error = "Input failed: EOF\n",
         .status = exitEnvironmentFailed,
         .calls = reported},
        {.what = "any answer but y refuses",
         .input = "1\nyes\n",
         .output = listing + ask + finalList({"a"}) + confirm + cancelled,
         .calls = reported},
        {.what = "input that ends before the confirmation refuses",
         .options = choosingAll,
         .output = listing + finalList({"a", "b"}) + confirm + cancelled,
         .calls = reported},
        {.what = "a final list that cannot be written asks nothing and deletes nothing",
         .options = choosingAll,
         .input = "y\n",
         .output = listing,
         .error = "Output failed: No space left on device\n",
         .status = exitEnvironmentFailed,
         .calls = reported,
         .failingWrite = "will be deleted"},
        {.what = "deletions that cannot be announced do not start",
         .options = choosingAll,
         .input = "y\n",
         .output = listing + finalList({"a", "b"}) + confirm,
         .error = "Output failed: No space left on device\n",
         .status = exitEnvironmentFailed,
         .calls = callsThen({"tipsNow a b", "hold interrupts"}),
         .failingWrite = "Deleting branches"},
        {.what = "a selection that cannot be asked for is not read",
         .input = "1\ny\n",
         .output = listing,
         .error = "Output failed: No space left on device\n",
         .status = exitEnvironmentFailed,
         .calls = reported,
         .failingWrite = "Enter your selection"},
    });
}

// The report is built from two sources: how each deletion went, and which branches Git still lists
// afterwards. The second decides who is named, so a refused branch that is gone is not named, and
// one that Git claimed to have deleted is named if it is still there.
TEST(Sweep, NamesWhatGitDidNotDelete) {
    // The first field says that Git ran and refused. It carries no failure, because Git has then
    // explained itself, and the run adds no error line of its own.
    const BranchDeletion refused{true, {}};
    // A Git that died and one that did not start differ only in the failure's text. Both give an
    // error line and leave the first field false, so neither brings out the tip.
    const BranchDeletion killed{false, failed("git branch -d -- a: killed by signal 15 (Terminated)")};
    const BranchDeletion notStarted{false, failed("git branch -d -- a: Resource temporarily unavailable")};
    // What the user has seen by the time the deletions begin. The cases append the report to it,
    // so anything written in between would fail them.
    const std::string dialogue = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\n";
    const Calls deletions =
        callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"});
    // And where Git refused branches that remain, where their work is.
    const auto askingWhereWorkIs = [&](const std::string& refusedNames) {
        // Works on a copy, so that `deletions` still serves the cases in which nothing further is
        // asked. The names are those of branches that were refused and are still there, which may
        // be fewer than were refused.
        Calls calls = deletions;
        calls.insert("workOf " + refusedNames);
        return calls;
    };
    runCases({
        {.what = "a refusal, which Git explained, is named with the tip",
         .answers =
             [&](Answers& a) {
                 a.deletions = {{"a", refused}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nDone, but these branches could not be deleted:\na\n" + tip,
         .calls = askingWhereWorkIs("a")},
        {.what = "a refused branch that is gone all the same is not named",
         .answers =
             [&](Answers& a) {
                 a.deletions = {{"a", refused}, {"b", refused}};
                 // Git refused both, but lists only `b` afterwards. So `b` alone is named, and
                 // `workOf` is asked about `b` alone.
                 a.existing = succeed(Names{"b"});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nDone, but these branches could not be deleted:\nb\n" + tip,
         .calls = askingWhereWorkIs("b")},
        {.what = "refused branches that are all gone all the same: done",
         .answers =
             [&](Answers& a) {
                 a.deletions = {{"a", refused}};
                 // An empty listing outweighs the refusal: the report is a plain `Done.`, without
                 // tip or question about the work.
                 a.existing = succeed(Names{});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "Done.\n",
         .calls = deletions},
        {.what = "a Git that died with the branch left is named without the tip",
         .answers =
             [&](Answers& a) {
                 a.deletions = {{"a", killed}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nDone, but these branches could not be deleted:\na\n",
         .error = "Failed to run git branch -d -- a: killed by signal 15 (Terminated)\n",
         .calls = deletions},
        {.what = "a Git that died after deleting is said, and the run done",
         .answers =
             [&](Answers& a) {
                 a.deletions = {{"a", killed}};
                 // Git may delete the branch and die afterwards. The error line is still expected,
                 // but as nothing is left the run counts as done and keeps its successful status.
                 a.existing = succeed(Names{});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "Done.\n",
         .error = "Failed to run git branch -d -- a: killed by signal 15 (Terminated)\n",
         .calls = deletions},
        {.what = "a Git that could not start gets no tip",
         .answers =
             [&](Answers& a) {
                 // Both remain, for different reasons. The refusal of `b` is enough for the tip,
                 // but the work is asked about for `b` alone, as Git never judged `a`.
                 a.deletions = {{"a", notStarted}, {"b", refused}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nDone, but these branches could not be deleted:\na\nb\n" + tip,
         .error = "Failed to run git branch -d -- a: Resource temporarily unavailable\n",
         .calls = askingWhereWorkIs("b")},
        {.what = "a refusal by a Git that deleted it all the same, beside a Git that could not start, gets no tip",
         .answers =
             [&](Answers& a) {
                 // The refused `a` is gone and the remaining `b` was never refused, so there is
                 // neither a tip nor a question about work. A run that merely remembered that some
                 // refusal had happened would fail here.
                 a.deletions = {{"a", refused},
                                {"b", {false, failed("git branch -d -- b: Resource temporarily unavailable")}}};
                 a.existing = succeed(Names{"b"});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nDone, but these branches could not be deleted:\nb\n",
         .error = "Failed to run git branch -d -- b: Resource temporarily unavailable\n",
         .calls = deletions},
        {.what = "a Git that could not start is named without the tip",
         .answers =
             [&](Answers& a) {
                 a.deletions = {{"a", notStarted}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nDone, but these branches could not be deleted:\na\n",
         .error = "Failed to run git branch -d -- a: Resource temporarily unavailable\n",
         .calls = deletions},
        {.what = "a Git whose end was lost stops the deletions",
         .answers =
             [&](Answers& a) {
                 // The third field says that it is not known how this Git ended. The run must then
                 // start nothing more: `b` is reported as not attempted, and not even the listing
                 // of what is left is made.
                 a.deletions = {{"a", {false, failed("git branch -d -- a: waitpid: No child processes"), true}}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue,
         .error = "Failed to run git branch -d -- a: waitpid: No child processes\nNot attempted: b\n",
         .status = exitEnvironmentFailed,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a"}),
         .lastCall = "delete -d a"},
        {.what = "a Git whose end was lost at the last branch leaves none unattempted",
         .answers =
             [&](Answers& a) {
                 // With no branch after `b`, the line about branches not attempted has to be
                 // missing altogether instead of being printed with no names.
                 a.deletions = {{"b", {false, failed("git branch -d -- b: waitpid: No child processes"), true}}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue,
         .error = "Failed to run git branch -d -- b: waitpid: No child processes\n",
         .status = exitEnvironmentFailed,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b"}),
         .lastCall = "delete -d b"},
        {.what = "what remains cannot be told: the run fails",
         .answers =
             [&](Answers& a) {
                 a.deletions = {{"a", refused}};
                 // Without this listing the run cannot say who is left, not even for the refused
                 // `a`. It prints no report at all and fails, although the deletions themselves
                 // were carried out.
                 a.existing =
                     fail<Names>(failed("git for-each-ref --format=%(refname) refs/heads/ failed: exit status 128"));
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue,
         .error = "Could not check which branches remain: git for-each-ref --format=%(refname) refs/heads/ failed: "
                  "exit status 128\n",
         .status = exitEnvironmentFailed,
         .calls = deletions},
        {.what = "a report that cannot be written fails the run",
         .answers =
             [&](Answers& a) {
                 // The calls include `workOf b` although the report was never written: where the
                 // work is gets asked before the report goes out.
                 a.deletions = {{"b", refused}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue,
         .error = "Output failed: No space left on device\n",
         .status = exitEnvironmentFailed,
         .calls = askingWhereWorkIs("b"),
         .failingWrite = "could not be deleted"},
        {.what = "a Git that said it deleted, but did not: the branch is named",
         .answers = [&](Answers& a) { a.existing = succeed(Names{"b"}); },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nDone, but these branches could not be deleted:\nb\n",
         .calls = deletions},
        {.what = "a last line that cannot be written fails the run",
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue,
         .error = "Output failed: No space left on device\n",
         .status = exitEnvironmentFailed,
         .calls = deletions,
         .failingWrite = "Done.\n"},
    });
}

// Checks the one line of advice that each refused branch may get. The reasons are tried in a fixed
// order: changes already in the checked-out branch, then its upstream, then the remote's default
// branch, and last a count of commits. The first cases take away one reason at a time, so the next
// one has to appear.
TEST(Sweep, TellsWhereTheWorkOfEachRefusedBranchIs) {
    const BranchDeletion refused{true, {}};
    const std::string dialogue = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\n";
    const std::string bothLeft = dialogue + "\nDone, but these branches could not be deleted:\na\nb\n" + tip;
    const std::string header = "\nWhere their work is:\n";
    // The names passed to `workOf` are the refused ones in list order, joined as in the other
    // noted calls.
    const Calls asked = callsThen(
        {"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b", "workOf a b"});
    // Both refused; `a` as the case says, `b` with one commit of its own.
    const auto answering = [&](BranchWork a, std::string upstream = "", std::string defaultBranch = "") {
        // The returned function copies what it uses, because it is called later, from `runCases`,
        // when the parameters of this call no longer exist. In `a`, the flags after the count say
        // in turn: past the bound, changes in the checked-out branch, in its upstream, in the
        // default branch.
        return [=](Answers& answers) {
            answers.deletions = {{"a", refused}, {"b", refused}};
            // `b` has its count of 1 and no flag set, so it takes the last choice, the count of
            // commits, whatever `a` is given.
            answers.work = succeed(WorkEvidence{upstream, defaultBranch, {a, {"b", 1}}});
        };
    };
    // Stands in the expected text next to the line of `a`, to show that the advice for one branch
    // does not depend on the other. It also fixes the singular; two commits read `2 commits`.
    const std::string bLine = "  b: 1 commit not in cur: git log cur..b\n";
    runCases({
        {.what = "changes in the checked-out branch come first",
         .answers = answering({"a", 2, false, true, true, true}, "origin/cur", "origin/main"),
         .options = choosingAll,
         .input = "y\n",
         .output = bothLeft + header +
                   "  a: its changes are in cur already (a squash or rebase merge), so --force loses none of them.\n" +
                   bLine,
         .calls = asked},
        {.what = "then the upstream the checked-out branch is behind",
         .answers = answering({"a", 2, false, false, true, true}, "origin/cur", "origin/main"),
         .options = choosingAll,
         .input = "y\n",
         .output =
             bothLeft + header + "  a: merged into origin/cur, which cur is behind: pull, then run again.\n" + bLine,
         .calls = asked},
        {.what = "then the remote's default branch",
         .answers = answering({"a", 2, false, false, false, true}, "origin/cur", "origin/main"),
         .options = choosingAll,
         .input = "y\n",
         .output = bothLeft + header +
                   "  a: merged into origin/main: run again from the branch you merge into, up to date.\n" + bLine,
         .calls = asked},
        {.what = "otherwise its commits are counted",
         .answers = answering({"a", 2, false, false, false, false}, "origin/cur", "origin/main"),
         .options = choosingAll,
         .input = "y\n",
         .output = bothLeft + header + "  a: 2 commits not in cur: git log cur..a\n" + bLine,
         .calls = asked},
        {.what = "a branch in the checked-out history was refused for another reason",
         .answers = answering({"a", 0, false, false, false, false}),
         .options = choosingAll,
         .input = "y\n",
         .output = bothLeft + header + bLine,
         .calls = asked},
        {.what = "past the bound nothing is claimed",
         .answers = answering({"a", 2, true, false, true, true}, "origin/cur"),
         .options = choosingAll,
         .input = "y\n",
         .output = bothLeft + header + bLine,
         .calls = asked},
        {.what = "without a line for any branch there is no heading",
         .answers =
             [&](Answers& answers) {
                 answers.deletions = {{"a", refused}, {"b", refused}};
                 // `a` has no commit of its own and `b` is past the bound, so neither gets a line.
                 // The heading has to go as well, or it would stand over nothing.
                 answers.work = succeed(WorkEvidence{"", "", {{"a", 0}, {"b", 3, true}}});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = bothLeft,
         .calls = asked},
        {.what = "a detached HEAD is named HEAD",
         .answers =
             [&](Answers& answers) {
                 // Takes the usual answers for two refusals and then detaches HEAD. With no name
                 // to compare, `cur` loses its mark and is chosen and deleted with the others, and
                 // the advice has to say `HEAD` where it otherwise says `cur`.
                 answering({"a", 0})(answers);
                 answers.head = succeed(std::string());
             },
         .options = choosingAll,
         .input = "y\n",
         .output = unmarkedListing + finalList({"a", "b", "cur"}) + confirm + "\nDeleting branches...\n" +
                   "\nDone, but these branches could not be deleted:\na\nb\n" + tip + header +
                   "  b: 1 commit not in HEAD: git log HEAD..b\n",
         .calls = callsThen({"tipsNow a b cur", "hold interrupts", "delete -d a", "delete -d b", "delete -d cur",
                             "existingBranches a b cur", "workOf a b"})},
        {.what = "a name a shell would read otherwise is quoted in the command",
         .answers =
             [&](Answers& answers) {
                 answers.deletions = {{"a", refused}};
                 // The name in the evidence is not that of the refused branch; the line is built
                 // from the evidence. The sentence shows the name as it is, while the command puts
                 // the whole range into single quotes and writes the quote inside it as `'\''`, so
                 // a shell reads the name as plain text.
                 answers.work = succeed(WorkEvidence{"", "", {{"x;$(rm -rf ~)'s", 1}}});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nDone, but these branches could not be deleted:\na\n" + tip + header +
                   "  x;$(rm -rf ~)'s: 1 commit not in cur: git log 'cur..x;$(rm -rf ~)'\\''s'\n",
         .calls = callsThen(
             {"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b", "workOf a"})},
        {.what = "a failure leaves the report and its status as they are",
         .answers =
             [&](Answers& answers) {
                 answers.deletions = {{"a", refused}, {"b", refused}};
                 // The advice is an extra. The report of what is left is still written in full and
                 // the status stays successful; the failure only adds a line on standard error.
                 answers.work = fail<WorkEvidence>(failed("git patch-id --stable failed: exit status 128"));
             },
         .options = choosingAll,
         .input = "y\n",
         .output = bothLeft,
         .error = "Could not tell where their work is: git patch-id --stable failed: exit status 128\n",
         .calls = asked},
        {.what = "under --force nothing is asked",
         .answers =
             [&](Answers& answers) {
                 // `work` is not set, since it should not be needed: the branches were refused
                 // even with `-D`, and the expected calls contain no `workOf`.
                 answers.deletions = {{"a", refused}, {"b", refused}};
             },
         .options = forcingAll,
         .input = "y\n",
         .output = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\n" +
                   "\nDone, but these branches could not be deleted:\na\nb\n" + tip,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -D a", "delete -D b", "existingBranches a b"})},
        {.what = "an interrupt while it is told leaves it out and ends the run as interrupted",
         .answers =
             [&](Answers& answers) {
                 answering({"a", 2})(answers);
                 // The failure comes from the interrupt itself, so it is not reported: standard
                 // error stays empty. Because the question comes before the report, the report can
                 // still open with `Interrupted` instead of `Done`.
                 answers.work = fail<WorkEvidence>(failed("git rev-list --parents --stdin failed: killed by signal 2"));
                 answers.interruptedWhileTellingWork = true;
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "\nInterrupted, these branches were not deleted:\na\nb\n" + tip,
         .status = exitInterrupted,
         .calls = asked},
        {.what = "after an interrupt nothing is asked",
         .answers =
             [&](Answers& answers) {
                 answers.deletions = {{"a", refused}};
                 answers.interruptedWhileDeleting = "a";
                 // Set by hand because `b` was never tried and has no entry in `deletions`; the
                 // derived list would hold `a` alone. Both are named, and the line after them
                 // counts the one that was not attempted.
                 answers.existing = succeed(Names{"a", "b"});
             },
         .options = choosingAll,
         .input = "y\n",
         .output =
             dialogue + "\nInterrupted, these branches were not deleted:\na\nb\nNot attempted: 1 of them.\n" + tip,
         .status = exitInterrupted,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b"})},
    });
}

// Between the list and the confirmation the repository may change, so the tips are read again and
// a branch that differs is held back, even under `--force`. The others are still deleted. Each
// branch held back gets one line with its reason on standard error and is named in the report.
TEST(Sweep, HandsGitOnlyTheBranchesThatAreAsListed) {
    const std::string asked = listing + finalList({"a", "b"}) + confirm;
    const std::string notDeleted = "\nDone, but these branches could not be deleted:\n";
    const std::string movedA = "Not deleted: a changed since it was listed (now at feed).\n";
    const std::string vanishedB = "Not deleted: b changed since it was listed (it no longer exists).\n";
    runCases({
        {.what = "a moved branch is left, the other deleted",
         .answers =
             [](Answers& a) {
                 a.changed = {{"a", "feedface"}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = movedA,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {.what = "a moved branch is left under --force as well",
         .answers =
             [](Answers& a) {
                 a.changed = {{"a", "feedface"}};
             },
         .options = forcingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = movedA,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -D b", "existingBranches a b"})},
        {.what = "a vanished branch is named as not deleted",
         .answers =
             [](Answers& a) {
                 // `b` is named as not deleted although it no longer exists: this run did not
                 // delete it, and the user may want to know that something else did.
                 a.changed = {{"b", std::nullopt}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "b\n",
         .error = vanishedB,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b"})},
        {.what = "a changed branch is left among unchosen changed ones",
         .answers =
             [](Answers& a) {
                 // Only number 2 is chosen, so the tips are read for `b` alone and the change to
                 // `a` goes unmentioned. No branch is left to delete, yet the run still holds
                 // interrupts, announces the deletions and lists what is left.
                 a.changed = {{"a", "feedface"}, {"b", std::nullopt}};
             },
         .input = "2\ny\n",
         .output = listing + ask + finalList({"b"}) + confirm + "\nDeleting branches...\n" + notDeleted + "b\n",
         .error = vanishedB,
         .calls = callsThen({"tipsNow b", "hold interrupts", "existingBranches b"})},
        {.what = "a change beside a refusal keeps the tip",
         .answers =
             [](Answers& a) {
                 a.changed = {{"a", "feedface"}};
                 // `a` is held back and `b` is refused by Git. The tip and the question about work
                 // come from `b`; `a` is named in the report but not passed to `workOf`.
                 a.deletions = {{"b", {true, {}}}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\nb\n" + tip,
         .error = movedA,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b", "workOf b"})},
        // Git refuses to delete a branch checked out, but not an alias of
        // one, which would leave that work tree's HEAD leading nowhere.
        {.what = "a branch checked out by then is named and kept",
         .answers =
             [](Answers& a) {
                 // The branch in the entry is the chosen one itself, so the message names just the
                 // folder.
                 a.checkedOut = {{"a", {"a", "/w/other"}}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = "Not deleted: a is checked out at /w/other.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {.what = "an alias of a branch checked out by then is named and kept",
         .answers =
             [](Answers& a) {
                 // `b` is an alias here: what is checked out is `dev`, and the message has to name
                 // both. It is held back under `--force` too.
                 a.checkedOut = {{"b", {"dev", "/w/dev"}}};
             },
         .options = forcingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "b\n",
         .error = "Not deleted: b leads to dev, which is checked out at /w/dev.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -D a", "existingBranches a b"})},
        {.what = "a branch that moved and is checked out is named as moved",
         .answers =
             [](Answers& a) {
                 a.changed = {{"a", "feedface"}};
                 // Two reasons apply to `a` at once. Only the first is told, so the error output
                 // has a single line, the one about the new commit.
                 a.checkedOut = {{"a", {"a", "/w/other"}}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = movedA,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {.what = "a branch whose upstream exists again is named and kept",
         .answers =
             [](Answers& a) {
                 // The branch has not moved, but the ground for offering it is gone. Force does
                 // not change that: `-D` is used for `b` and `a` is kept.
                 a.upstreamsBack = {{"a", "refs/remotes/origin/a"}};
             },
         .options = forcingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = "Not deleted: a's upstream origin/a exists again.\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -D b", "existingBranches a b"})},
        {.what = "an alias that leads nowhere by then is named so",
         .answers =
             [](Answers& a) {
                 // Replaces the usual confirmation because `a` has to be listed as an alias from
                 // the start. The mark on `cur` is therefore written out here; without it `cur`
                 // would join the branches to delete.
                 a.confirmed = succeed(std::vector<GoneBranch>{
                     {"a", "c-a", "refs/heads/x"}, {"b", "c-b"}, {"cur", "c-cur", "", true}});
                 a.retargeted = {{"a", std::nullopt}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = "Not deleted: a changed since it was listed (it now leads nowhere).\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {.what = "an alias that leads elsewhere by then is named with where",
         .answers =
             [](Answers& a) {
                 a.confirmed = succeed(std::vector<GoneBranch>{
                     {"a", "c-a", "refs/heads/x"}, {"b", "c-b"}, {"cur", "c-cur", "", true}});
                 // The target is shown without its `refs/remotes/` part, as `origin/main`. The
                 // commit stays `c-a`, so the new target alone has to count as a change.
                 a.retargeted = {{"a", "refs/remotes/origin/main"}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = "Not deleted: a changed since it was listed (it now leads to origin/main).\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {.what = "a branch that became an alias is named as changed",
         .answers =
             [](Answers& a) {
                 // Listed as a plain branch, `b` now leads to `refs/heads/a`, shown as `a`. Its
                 // commit is the same as before, so comparing commits alone would miss this.
                 a.retargeted = {{"b", "refs/heads/a"}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "b\n",
         .error = "Not deleted: b changed since it was listed (it now leads to a).\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b"})},
        {.what = "an alias that became a branch at the same commit is named as changed",
         .answers =
             [](Answers& a) {
                 a.confirmed = succeed(std::vector<GoneBranch>{
                     {"a", "c-a", "refs/heads/x"}, {"b", "c-b"}, {"cur", "c-cur", "", true}});
                 // The empty string says that `a` is a plain branch now. As there is no target to
                 // name, the message falls back to the commit and shows the short id `c`, although
                 // that commit has not changed.
                 a.retargeted = {{"a", ""}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = "Not deleted: a changed since it was listed (now at c).\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        // A work tree's folder may hold any byte but NUL.
        {.what = "a work tree's folder that could break the line is quoted",
         .answers =
             [](Answers& a) {
                 // A line break in the folder's name would otherwise split the message in two. In
                 // the expected text the whole name is quoted, the line break, tab, quote and
                 // backslash get their usual escapes, and the bytes 0x7f and 0x01 become the octal
                 // `\177` and `\001`. The letter beyond ASCII is left as it is.
                 a.checkedOut = {{"a", {"a", "/w/new\nline\t\"q\"\\\x7f\x01\u00fc"}}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         .error = "Not deleted: a is checked out at \"/w/new\\nline\\t\\\"q\\\"\\\\\\177\\001\u00fc\".\n",
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {.what = "tips that cannot be read again delete nothing",
         .answers = [](Answers& a) { a.tipsNow = failed("git for-each-ref failed: exit status 128"); },
         .options = choosingAll,
         .input = "y\n",
         .output = asked,
         .error =
             "Could not check the chosen branches before deleting them: git for-each-ref failed: exit status 128\n",
         .status = exitEnvironmentFailed,
         .calls = callsThen({"tipsNow a b"})},
    });
}

// Once interrupts are held, one of them stops further deletions but not the report. The run still
// lists what is left, says how many branches it did not get to, and ends with the status for an
// interrupted run, even where everything chosen was in fact deleted.
TEST(Sweep, StopsAtAnInterruptAndStillReportsWhatIsLeft) {
    const std::string dialogue = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\n";
    const std::string notDeleted = "\nInterrupted, these branches were not deleted:\n";
    const std::string killedA = "Failed to run git branch -d -- a: killed by signal 2 (Interrupt)\n";
    const std::string killedB = "Failed to run git branch -d -- b: killed by signal 2 (Interrupt)\n";
    // The deletion of `b` is missing: an interrupt during the first deletion must keep the second
    // from starting, while the listing afterwards still covers both.
    const Calls stoppedAtA = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b"});
    const Calls stoppedAtB =
        callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"});
    runCases({
        // Held before the deletions are announced: whoever saw them start
        // and pressed Ctrl-C is told that nothing was deleted.
        {.what = "an interrupt as soon as the deletions are announced deletes nothing and says so",
         .answers =
             [](Answers& a) {
                 // No deletion is made and `deletions` has no entry, so the derived list would be
                 // empty. The listing has to be given for the report to name both branches.
                 a.existing = succeed(Names{"a", "b"});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + notDeleted + "a\nb\nNot attempted: 2 of them.\n",
         .status = exitInterrupted,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "existingBranches a b"}),
         .interruptAtWrite = "Deleting branches"},
        {.what = "an interrupt during the first deletion, which Git did not finish, starts no other",
         .answers =
             [](Answers& a) {
                 a.interruptedWhileDeleting = "a";
                 // The same Ctrl-C reaches the Git that is deleting, so the deletion fails as
                 // well. That failure is reported, and `a` is named as left; only `b` counts as
                 // not attempted.
                 a.deletions = {{"a", {false, failed("git branch -d -- a: killed by signal 2 (Interrupt)")}}};
                 a.existing = succeed(Names{"a", "b"});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + notDeleted + "a\nb\nNot attempted: 1 of them.\n",
         .error = killedA,
         .status = exitInterrupted,
         .calls = stoppedAtA,
         .order = {"delete -d a", "existingBranches a b"},
         .lastCall = "existingBranches a b"},
        {.what = "an interrupt during the first deletion, which Git finished, starts no other",
         .answers =
             [](Answers& a) {
                 a.interruptedWhileDeleting = "a";
                 // Git finished `a` in spite of the interrupt. It must not be named as left,
                 // though the run still stops before `b`.
                 a.existing = succeed(Names{"b"});
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + notDeleted + "b\nNot attempted: 1 of them.\n",
         .status = exitInterrupted,
         .calls = stoppedAtA},
        {.what = "an interrupt during the last deletion names what is left",
         .answers =
             [](Answers& a) {
                 a.interruptedWhileDeleting = "b";
                 a.deletions = {{"b", {false, failed("git branch -d -- b: killed by signal 2 (Interrupt)")}}};
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + notDeleted + "b\n",
         .error = killedB,
         .status = exitInterrupted,
         .calls = stoppedAtB},
        {.what = "an interrupt during the last deletion, which Git finished, is said",
         .answers = [](Answers& a) { a.interruptedWhileDeleting = "b"; },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "Done.\n",
         .error = "Interrupted.\n",
         .status = exitInterrupted,
         .calls = stoppedAtB},
        {.what = "after an interrupt, what is left is asked twice and cannot be told",
         .answers =
             [](Answers& a) {
                 a.interruptedWhileDeleting = "a";
                 // The first listing fails after an interrupt, so it is tried once more, and it
                 // fails again. The run then falls back on what it knows itself: `b` was never
                 // tried, and of `a` it cannot say whether it is gone. No report goes to standard
                 // output.
                 a.existing = fail<Names>(failed("git for-each-ref failed: exit status 128"));
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue,
         .error = "Interrupted. Not attempted: b\nCould not check which branches remain: git for-each-ref failed: exit "
                  "status 128\n"
                  "Not known to be deleted: a\n",
         .status = exitInterrupted,
         .calls = callsThen(
             {"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b", "existingBranches a b"})},
        // Ctrl-C stops the Git that lists what is left as well.
        {.what = "an interrupt during the listing of what is left makes it again",
         .answers =
             [](Answers& a) {
                 a.deletions = {{"b", {true, {}}}};
                 // The first listing is stopped by the interrupt and its failure is not shown. The
                 // second gives `b`, derived from its entry, and the report follows with the tip.
                 // After an interrupt the work of `b` is not asked about.
                 a.existingWhenInterrupted =
                     fail<Names>(failed("git for-each-ref failed: killed by signal 2 (Interrupt)"));
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + notDeleted + "b\n" + tip,
         .status = exitInterrupted,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b",
                             "existingBranches a b"})},
        {.what = "an interrupt during a listing of what is left that it did not stop",
         .answers = [](Answers& a) { a.existingWhenInterrupted = succeed(Names{}); },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue + "Done.\n",
         .error = "Interrupted.\n",
         .status = exitInterrupted,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {.what = "an interrupt during a listing of what is left, made again in vain",
         .answers =
             [](Answers& a) {
                 a.existingWhenInterrupted =
                     fail<Names>(failed("git for-each-ref failed: killed by signal 2 (Interrupt)"));
                 // This is the answer to the second listing; the first comes from
                 // `existingWhenInterrupted`. Both deletions were tried, so both names are
                 // expected as not known to be deleted, and none as not attempted.
                 a.existing = fail<Names>(failed("git for-each-ref failed: killed by signal 2 (Interrupt)"));
             },
         .options = choosingAll,
         .input = "y\n",
         .output = dialogue,
         .error = "Interrupted.\nCould not check which branches remain: git for-each-ref failed: killed by signal 2 "
                  "(Interrupt)\n"
                  "Not known to be deleted: a b\n",
         .status = exitInterrupted,
         .calls = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b",
                             "existingBranches a b"})},
    });
}

// An alias is a symbolic ref under another branch's name. Deciding by the name of HEAD alone would
// spare `cur` but offer `alias` for deletion, so the mark has to come from the confirmed entries.
TEST(Sweep, KeepsEveryAliasOfTheCheckedOutBranch) {
    const auto aliases = [](Answers& a) {
        a.listed = succeed(Names{"a", "alias", "cur", "other-alias"});
        // `alias` leads to the checked-out `cur` and is marked like it; `other-alias` leads to
        // `a`, which is not checked out, and may go. The commits of `a` and `other-alias` follow
        // the `c-NAME` pattern, because these two are read again and would otherwise count as
        // changed.
        a.confirmed = succeed(std::vector<GoneBranch>{
            {"a", "c-a"},
            {"alias", "c-cur", "refs/heads/cur", true},
            {"cur", "c-cur", "", true},
            {"other-alias", "c-other-alias", "refs/heads/a"}});
    };
    const std::string shown = fetching +
                              "\nLocal branches found with a deleted remote (gone):\n\n"
                              "   1) a\n   2) alias  (current branch, skipped)\n   3) cur  (current branch, skipped)\n"
                              "   4) other-alias\n";
    // Takes the place of `reported`, whose confirmation names the usual three branches and does
    // not fit this list.
    const Calls listed = {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a alias cur other-alias",
                          "currentBranch"};
    // Does for `listed` what `callsThen` does for `reported`: it adds the further calls to a copy.
    const auto then = [&](const Calls& more) {
        Calls calls = listed;
        calls.insert(more.begin(), more.end());
        return calls;
    };
    runCases({
        {.what = "an alias of the checked-out branch is marked, and left out of --all",
         .answers = aliases,
         .options = choosingAll,
         .input = "y\n",
         .output = shown + finalList({"a", "other-alias"}) + confirm + "\nDeleting branches...\nDone.\n",
         .calls = then({"tipsNow a other-alias", "hold interrupts", "delete -d a", "delete -d other-alias",
                        "existingBranches a other-alias"})},
        {.what = "an alias of the checked-out branch chosen alone: nothing to delete",
         .answers = aliases,
         .input = "2\n",
         .output = shown + ask + "Nothing to delete (current branch will not be deleted).\n",
         .calls = listed},
    });
}

}  // namespace
