#include "sweep.h"
#include "text.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace {

using Names = std::vector<std::string>;

// What the stand-in Git answers.
struct Answers {
    WorkTreeCheck workTree{WorkTreePlace::inside, {}, {}};
    Failure fetch;
    Outcome<Names> listed = succeed(Names{"a", "b", "cur"});
    // Unset: every listed branch is confirmed, pointing at "c-NAME".
    std::optional<Outcome<std::vector<GoneBranch>>> confirmed;
    Outcome<std::string> head = succeed(std::string("cur"));
    // The branches that changed after they were listed: their commit now,
    // or none where they no longer exist.
    std::map<std::string, std::optional<std::string>> changed;
    Failure tipsNow;  // how reading the tips again fails
    std::map<std::string, CheckedOut> checkedOut;  // where chosen branches are checked out by then
    // The chosen symbolic refs that lead elsewhere by then: to the ref
    // named, or nowhere.
    std::map<std::string, std::optional<std::string>> retargeted;
    std::map<std::string, std::string> upstreamsBack;  // the chosen branches whose upstreams exist by then
    std::string interruptedWhileDeleting;  // the branch whose deletion an interrupt comes during
    std::map<std::string, BranchDeletion> deletions;  // a name not here is deleted
    // What Git's refs hold after the deletions; unset: the branches whose
    // deletion went otherwise than `deletions` says by default.
    std::optional<Outcome<Names>> existing;
    // Set: an interrupt comes while Git lists what is left the first time,
    // and this is what that listing gives.
    std::optional<Outcome<Names>> existingWhenInterrupted;
    // Where the refused branches' work is; by default every one's tip is
    // in HEAD's history.
    Outcome<WorkEvidence> work;
    bool interruptedWhileTellingWork = false;
    bool interruptedAsHeld = false;  // an interrupt comes the moment interrupts are held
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
    Outcome<std::vector<GoneBranch>> confirmGone(const Names& listed) override {
        calls.push_back("confirmGone " + joined(listed));
        if (answers_.confirmed) return *answers_.confirmed;
        std::vector<GoneBranch> gone;
        for (const std::string& name : listed) gone.push_back({name, "c-" + name, ""});
        return succeed(gone);
    }
    Outcome<std::vector<BranchTip>> tipsNow(const std::vector<GoneBranch>& chosen) override {
        Names names;
        for (const GoneBranch& branch : chosen) names.push_back(branch.name);
        calls.push_back("tipsNow " + joined(names));
        if (answers_.tipsNow) return fail<std::vector<BranchTip>>(answers_.tipsNow);
        std::vector<BranchTip> tips;
        for (const GoneBranch& branch : chosen) {
            const std::string& name = branch.name;
            const auto changed = answers_.changed.find(name);
            BranchTip tip{name, "c-" + name, "c", branch.leadsTo};
            // Git abbreviates an id to a prefix of its own.
            if (changed != answers_.changed.end()) {
                if (!changed->second) continue;
                tip.tip = *changed->second;
                tip.shortTip = changed->second->substr(0, 4);
            }
            if (const auto retargeted = answers_.retargeted.find(name); retargeted != answers_.retargeted.end()) {
                tip.leadsTo = retargeted->second.value_or("refs/heads/nothing");
                if (!retargeted->second) tip.tip = tip.shortTip = "";
            }
            if (const auto back = answers_.upstreamsBack.find(name); back != answers_.upstreamsBack.end()) {
                tip.liveUpstream = back->second;
            }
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
    BranchDeletion deleteBranch(const std::string& name, bool force) override {
        calls.push_back(std::string(force ? "delete -D " : "delete -d ") + name);
        if (name == answers_.interruptedWhileDeleting) interrupted = true;
        const auto found = answers_.deletions.find(name);
        return found == answers_.deletions.end() ? BranchDeletion{} : found->second;
    }
    Outcome<Names> existingBranches(const std::vector<GoneBranch>& chosen) override {
        Names names;
        for (const GoneBranch& branch : chosen) names.push_back(branch.name);
        calls.push_back("existingBranches " + joined(names));
        if (answers_.existingWhenInterrupted && !interrupted) {
            interrupted = true;
            return *answers_.existingWhenInterrupted;
        }
        if (answers_.existing) return *answers_.existing;
        Names left;
        for (const std::string& name : names) {
            if (answers_.deletions.contains(name)) left.push_back(name);
        }
        return succeed(left);
    }

    Outcome<WorkEvidence> workOf(const Names& refused) override {
        calls.push_back("workOf " + joined(refused));
        if (answers_.interruptedWhileTellingWork) interrupted = true;
        return answers_.work;
    }

    // The run's interrupts, noted among the calls to Git: they come only
    // where `Answers` says.
    Interrupts interrupts() {
        return {[this] {
                    calls.emplace_back("hold interrupts");
                    interrupted = answers_.interruptedAsHeld;
                },
                [this] { return interrupted; }};
    }

    Names calls;
    bool interrupted = false;

private:
    Answers answers_;
};

struct SweepCase {
    std::string what;
    std::function<void(Answers&)> answers;  // changes to the usual answers
    SweepOptions options;
    std::string input;
    std::string output;
    std::string error;
    int status = exitSuccess;
    Names calls;
    std::string failingWrite = {};  // a write to standard output that holds this text fails
};

// A source that hands over all of `input` in one read, then the end.
ByteSource typed(std::string input) {
    return [input = std::move(input)](std::span<char> buffer) mutable {
        const std::size_t size = std::min(input.size(), buffer.size());
        input.copy(buffer.data(), size);
        input.erase(0, size);
        return succeed(size);
    };
}

const std::string fetching = "Git fetch with prune...\n";
const std::string listing = fetching +
                            "\nLocal branches found with a deleted remote (gone):\n\n"
                            "   1) a\n   2) b\n   3) cur  (current branch, skipped)\n";
const std::string unmarkedListing = fetching +
                                    "\nLocal branches found with a deleted remote (gone):\n\n"
                                    "   1) a\n   2) b\n   3) cur\n";
const std::string ask = "\nEnter your selection, e.g. 1,3-5 or all. Leave blank to cancel.\nSelection: ";
const std::string confirm = "Really delete? (y/N): ";
const std::string cancelled = "Cancelled, nothing was deleted.\n";
const std::string tip = "Tip: without --force, Git only deletes branches it considers safe.\n";
const SweepOptions showing{false, false, true};
const SweepOptions choosingAll{false, true, false};
const SweepOptions forcingAll{true, true, false};
const Names reported = {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a b cur", "currentBranch"};

std::string finalList(const Names& names) {
    std::string text = "\nThe following branches will be deleted:\n";
    for (const std::string& name : names) text += "  - " + name + "\n";
    return text + "\n";
}

Names callsThen(Names more) {
    Names calls = reported;
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

Failure failed(const char* text) {
    return Failure::because(text);
}

void runCases(const std::vector<SweepCase>& cases) {
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.what);
        Answers answers;
        if (c.answers) c.answers(answers);
        TableGit git(std::move(answers));
        LineReader reader{typed(c.input), {}};
        std::string output;
        std::string error;
        const Writer out = [&](Stream stream, std::string_view text) {
            if (stream == Stream::output && !c.failingWrite.empty() && text.find(c.failingWrite) != text.npos) {
                return failed("No space left on device");
            }
            (stream == Stream::output ? output : error).append(text);
            return Failure{};
        };
        EXPECT_EQ(sweep(git, reader, out, git.interrupts(), c.options), c.status);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(git.calls, c.calls);
    }
}

TEST(Sweep, ReportsWhatIsGoneOrWhyNothingCouldBeListed) {
    runCases({
        {"outside a work tree", [](Answers& a) { a.workTree = {}; }, {}, "", "",
         "Error: This is not a Git repository (or you are not inside the working tree).\n", exitEnvironmentFailed,
         {"inWorkTree"}},
        {"no Git", [](Answers& a) { a.workTree = {WorkTreePlace::noGit, {}, failed("not found")}; }, {}, "", "",
         "Git could not be found or started: not found\n", exitEnvironmentFailed, {"inWorkTree"}},
        {"a repository Git will not open",
         [](Answers& a) {
             a.workTree = {WorkTreePlace::unanswered, "fatal: detected dubious ownership\n\tgit config fix",
                           failed("git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: exit status 128")};
         },
         {}, "", "",
         "fatal: detected dubious ownership\n\tgit config fix\n"
         "Could not tell whether this is a Git work tree: git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: exit status 128\n",
         exitEnvironmentFailed, {"inWorkTree"}},
        {"a failed fetch", [](Answers& a) { a.fetch = failed("exit status 128"); }, {}, "", fetching,
         "Fetch failed: exit status 128\n", exitEnvironmentFailed, {"inWorkTree", "fetchPrune"}},
        {"a failed listing",
         [](Answers& a) { a.listed = fail<Names>(failed("git branch -vv failed: exit status 3")); }, {}, "", fetching, "Failed to run git branch -vv: git branch -vv failed: exit status 3\n", exitEnvironmentFailed,
         {"inWorkTree", "fetchPrune", "listedAsGone"}},
        {"nothing listed, so nothing to confirm", [](Answers& a) { a.listed = succeed(Names{}); }, {}, "",
         fetching + "No gone branches found.\n", "", exitSuccess, {"inWorkTree", "fetchPrune", "listedAsGone"}},
        {"listed but none confirmed", [](Answers& a) { a.confirmed = succeed(std::vector<GoneBranch>{}); }, {}, "",
         fetching + "No gone branches found.\n", "", exitSuccess, {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a b cur"}},
        {"a failed confirmation",
         [](Answers& a) { a.confirmed = fail<std::vector<GoneBranch>>(failed("git for-each-ref failed: exit status 3")); }, {}, "",
         fetching, "Could not confirm which branches are gone: git for-each-ref failed: exit status 3\n",
         exitEnvironmentFailed, {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a b cur"}},
        {"only what is confirmed is listed", [](Answers& a) { a.confirmed = succeed(std::vector<GoneBranch>{{"b", "c-b", ""}}); }, showing,
         "",
         fetching + "\nLocal branches found with a deleted remote (gone):\n\n   1) b\n", "", exitSuccess,
         {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a b cur", "currentBranch"}},
        {"--show marks the checked-out branch and stops", {}, showing, "", listing, "", exitSuccess,
         reported},
        {"no checked-out branch marks nothing", [](Answers& a) { a.head = succeed(std::string()); }, showing, "",
         unmarkedListing, "", exitSuccess, reported},
        {"a Git that cannot tell which branch is checked out ends the run before the list",
         [](Answers& a) { a.head = fail<std::string>(failed("git symbolic-ref --quiet HEAD failed: exit status 128")); },
         {}, "all\ny\n", fetching,
         "Could not tell which branch is checked out: git symbolic-ref --quiet HEAD failed: exit status 128\n",
         exitEnvironmentFailed, reported},
        {"the list cannot be written", {}, {}, "1\ny\n", fetching, "Output failed: No space left on device\n",
         exitEnvironmentFailed, reported, "Local branches found"},
        {"the announcement cannot be written", {}, {}, "", "", "Output failed: No space left on device\n",
         exitEnvironmentFailed, {"inWorkTree"}, "Git fetch with prune"},
    });
}

TEST(Sweep, DeletesWhatIsChosenAndConfirmed) {
    runCases({
        {"numbers and ranges, once each, in list order", {}, {}, "2,1-2\ny\n",
         listing + ask + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n", "", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {"all leaves the checked-out branch out", {}, {}, "all\nY\n",
         listing + ask + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n", "", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {"--all asks no selection", {}, choosingAll, "y\n",
         listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n", "", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {"--force deletes with -D", {}, forcingAll, "y\n",
         listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n", "", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -D a", "delete -D b", "existingBranches a b"})},
        {"only the checked-out branch chosen", {}, {}, "3\n",
         listing + ask + "Nothing to delete (current branch will not be deleted).\n", "", exitSuccess, reported},
        // The list's last number, and the first beyond it.
        {"a range up to the last number", {}, {}, "1-3\ny\n",
         listing + ask + finalList({"a", "b"}) + confirm + "\nDeleting branches...\nDone.\n", "", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {"the last number", {}, {}, "2,3\ny\n",
         listing + ask + finalList({"b"}) + confirm + "\nDeleting branches...\nDone.\n", "", exitSuccess,
         callsThen({"tipsNow b", "hold interrupts", "delete -d b", "existingBranches b"})},
        {"an empty selection", {}, {}, " , \n",
         listing + ask + "Nothing to delete (current branch will not be deleted).\n", "", exitSuccess, reported},
    });
}

TEST(Sweep, EndsWithoutDeletingWhenTheAnswersSaySo) {
    runCases({
        {"a blank line cancels", {}, {}, " \t\n", listing + ask + cancelled, "", exitSuccess, reported},
        {"an invalid selection", {}, {}, "1,x\ny\n", listing + ask, "Invalid selection: Invalid Number: x\n",
         exitWrongUsage, reported},
        {"a range one past the last number", {}, {}, "1-4\ny\n", listing + ask,
         "Invalid selection: Range outside of 1..3: 1-4\n", exitWrongUsage, reported},
        {"the number one past the last", {}, {}, "4\ny\n", listing + ask,
         "Invalid selection: Range outside of 1..3: 4\n", exitWrongUsage, reported},
        {"input that ends before the selection", {}, {}, "1", listing + ask, "Input failed: EOF\n",
         exitEnvironmentFailed, reported},
        {"any answer but y refuses", {}, {}, "1\nyes\n", listing + ask + finalList({"a"}) + confirm + cancelled, "",
         exitSuccess, reported},
        {"input that ends before the confirmation refuses", {}, choosingAll, "",
         listing + finalList({"a", "b"}) + confirm + cancelled, "", exitSuccess, reported},
        {"the final list cannot be written", {}, choosingAll, "y\n", listing,
         "Output failed: No space left on device\n", exitEnvironmentFailed, reported, "will be deleted"},
        {"the deletions cannot be announced", {}, choosingAll, "y\n", listing + finalList({"a", "b"}) + confirm,
         "Output failed: No space left on device\n", exitEnvironmentFailed, callsThen({"tipsNow a b", "hold interrupts"}),
         "Deleting branches"},
        {"the selection cannot be asked for", {}, {}, "1\ny\n", listing, "Output failed: No space left on device\n",
         exitEnvironmentFailed, reported, "Enter your selection"},
    });
}

TEST(Sweep, NamesWhatGitDidNotDelete) {
    const BranchDeletion refused{true, {}};
    const BranchDeletion killed{false, failed("git branch -d -- a: killed by signal 15 (Terminated)")};
    const BranchDeletion notStarted{false, failed("git branch -d -- a: Resource temporarily unavailable")};
    const std::string dialogue = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\n";
    const Names deletions = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"});
    // And where Git refused branches that remain, where their work is.
    const auto askingWhereWorkIs = [&](const std::string& refusedNames) {
        Names calls = deletions;
        calls.push_back("workOf " + refusedNames);
        return calls;
    };
    runCases({
        {"a refusal, which Git explained", [&](Answers& a) { a.deletions = {{"a", refused}}; }, choosingAll, "y\n",
         dialogue + "\nDone, but these branches could not be deleted:\na\n" + tip, "", exitSuccess,
         askingWhereWorkIs("a")},
        {"a refusal by a Git that deleted the branch all the same",
         [&](Answers& a) {
             a.deletions = {{"a", refused}, {"b", refused}};
             a.existing = succeed(Names{"b"});
         },
         choosingAll, "y\n", dialogue + "\nDone, but these branches could not be deleted:\nb\n" + tip, "",
         exitSuccess, askingWhereWorkIs("b")},
        {"every refusal by a Git that deleted all the same",
         [&](Answers& a) {
             a.deletions = {{"a", refused}};
             a.existing = succeed(Names{});
         },
         choosingAll, "y\n", dialogue + "Done.\n", "", exitSuccess,
         deletions},
        {"a Git that died with the branch left", [&](Answers& a) { a.deletions = {{"a", killed}}; }, choosingAll,
         "y\n", dialogue + "\nDone, but these branches could not be deleted:\na\n",
         "Failed to run git branch -d -- a: killed by signal 15 (Terminated)\n", exitSuccess,
         deletions},
        {"a Git that died after deleting",
         [&](Answers& a) {
             a.deletions = {{"a", killed}};
             a.existing = succeed(Names{});
         },
         choosingAll, "y\n", dialogue + "Done.\n",
         "Failed to run git branch -d -- a: killed by signal 15 (Terminated)\n", exitSuccess,
         deletions},
        {"a Git that could not start gets no tip",
         [&](Answers& a) { a.deletions = {{"a", notStarted}, {"b", refused}}; }, choosingAll, "y\n",
         dialogue + "\nDone, but these branches could not be deleted:\na\nb\n" + tip,
         "Failed to run git branch -d -- a: Resource temporarily unavailable\n", exitSuccess,
         askingWhereWorkIs("b")},
        {"a refusal by a Git that deleted it all the same, beside a Git that could not start, gets no tip",
         [&](Answers& a) {
             a.deletions = {{"a", refused}, {"b", {false, failed("git branch -d -- b: Resource temporarily unavailable")}}};
             a.existing = succeed(Names{"b"});
         },
         choosingAll, "y\n", dialogue + "\nDone, but these branches could not be deleted:\nb\n",
         "Failed to run git branch -d -- b: Resource temporarily unavailable\n", exitSuccess, deletions},
        {"only a Git that could not start", [&](Answers& a) { a.deletions = {{"a", notStarted}}; }, choosingAll,
         "y\n", dialogue + "\nDone, but these branches could not be deleted:\na\n",
         "Failed to run git branch -d -- a: Resource temporarily unavailable\n", exitSuccess,
         deletions},
        {"a Git whose end was lost stops the deletions",
         [&](Answers& a) { a.deletions = {{"a", {false, failed("git branch -d -- a: waitpid: No child processes"), true}}}; },
         choosingAll, "y\n", dialogue,
         "Failed to run git branch -d -- a: waitpid: No child processes\nNot attempted: b\n",
         exitEnvironmentFailed, callsThen({"tipsNow a b", "hold interrupts", "delete -d a"})},
        {"a Git whose end was lost at the last branch leaves none unattempted",
         [&](Answers& a) { a.deletions = {{"b", {false, failed("git branch -d -- b: waitpid: No child processes"), true}}}; },
         choosingAll, "y\n", dialogue, "Failed to run git branch -d -- b: waitpid: No child processes\n",
         exitEnvironmentFailed, callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b"})},
        {"what remains cannot be told",
         [&](Answers& a) {
             a.deletions = {{"a", refused}};
             a.existing = fail<Names>(failed("git for-each-ref --format=%(refname) refs/heads/ failed: exit status 128"));
         },
         choosingAll, "y\n", dialogue,
         "Could not check which branches remain: git for-each-ref --format=%(refname) refs/heads/ failed: exit status 128\n",
         exitEnvironmentFailed, deletions},
        {"the report cannot be written", [&](Answers& a) { a.deletions = {{"b", refused}}; }, choosingAll, "y\n",
         dialogue, "Output failed: No space left on device\n", exitEnvironmentFailed,
         askingWhereWorkIs("b"), "could not be deleted"},
        {"a Git that said it deleted, but did not", [&](Answers& a) { a.existing = succeed(Names{"b"}); },
         choosingAll, "y\n", dialogue + "\nDone, but these branches could not be deleted:\nb\n", "", exitSuccess,
         deletions},
        {"the last line cannot be written", {}, choosingAll, "y\n", dialogue,
         "Output failed: No space left on device\n", exitEnvironmentFailed, deletions, "Done.\n"},
    });
}

TEST(Sweep, TellsWhereTheWorkOfEachRefusedBranchIs) {
    const BranchDeletion refused{true, {}};
    const std::string dialogue = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\n";
    const std::string bothLeft = dialogue + "\nDone, but these branches could not be deleted:\na\nb\n" + tip;
    const std::string header = "\nWhere their work is:\n";
    const Names asked = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b",
                                   "existingBranches a b", "workOf a b"});
    // Both refused; `a` as the case says, `b` with one commit of its own.
    const auto answering = [&](BranchWork a, std::string upstream = "", std::string defaultBranch = "") {
        return [=](Answers& answers) {
            answers.deletions = {{"a", refused}, {"b", refused}};
            answers.work = succeed(WorkEvidence{upstream, defaultBranch, {a, {"b", 1}}});
        };
    };
    const std::string bLine = "  b: 1 commit not in cur: git log cur..b\n";
    runCases({
        {"changes in the checked-out branch come first",
         answering({"a", 2, false, true, true, true}, "origin/cur", "origin/main"), choosingAll, "y\n",
         bothLeft + header +
             "  a: its changes are in cur already (a squash or rebase merge), so --force loses none of them.\n" + bLine,
         "", exitSuccess, asked},
        {"then the upstream the checked-out branch is behind",
         answering({"a", 2, false, false, true, true}, "origin/cur", "origin/main"), choosingAll, "y\n",
         bothLeft + header + "  a: merged into origin/cur, which cur is behind: pull, then run again.\n" + bLine, "",
         exitSuccess, asked},
        {"then the remote's default branch",
         answering({"a", 2, false, false, false, true}, "origin/cur", "origin/main"), choosingAll, "y\n",
         bothLeft + header + "  a: merged into origin/main: run again from the branch you merge into, up to date.\n" +
             bLine,
         "", exitSuccess, asked},
        {"otherwise its commits are counted",
         answering({"a", 2, false, false, false, false}, "origin/cur", "origin/main"), choosingAll, "y\n",
         bothLeft + header + "  a: 2 commits not in cur: git log cur..a\n" + bLine, "", exitSuccess, asked},
        {"a branch in the checked-out history was refused for another reason",
         answering({"a", 0, false, false, false, false}), choosingAll, "y\n", bothLeft + header + bLine, "",
         exitSuccess, asked},
        {"past the bound nothing is claimed", answering({"a", 2, true, false, true, true}, "origin/cur"), choosingAll,
         "y\n", bothLeft + header + bLine, "", exitSuccess, asked},
        {"without a line for any branch there is no heading",
         [&](Answers& answers) {
             answers.deletions = {{"a", refused}, {"b", refused}};
             answers.work = succeed(WorkEvidence{"", "", {{"a", 0}, {"b", 3, true}}});
         },
         choosingAll, "y\n", bothLeft, "", exitSuccess, asked},
        {"a detached HEAD is named HEAD",
         [&](Answers& answers) {
             answering({"a", 0})(answers);
             answers.head = succeed(std::string());
         },
         choosingAll, "y\n",
         unmarkedListing + finalList({"a", "b", "cur"}) + confirm + "\nDeleting branches...\n" +
             "\nDone, but these branches could not be deleted:\na\nb\n" + tip + header +
             "  b: 1 commit not in HEAD: git log HEAD..b\n",
         "", exitSuccess,
         callsThen({"tipsNow a b cur", "hold interrupts", "delete -d a", "delete -d b", "delete -d cur",
                    "existingBranches a b cur", "workOf a b"})},
        {"a name a shell would read otherwise is quoted in the command",
         [&](Answers& answers) {
             answers.deletions = {{"a", refused}};
             answers.work = succeed(WorkEvidence{"", "", {{"x;$(rm -rf ~)'s", 1}}});
         },
         choosingAll, "y\n",
         dialogue + "\nDone, but these branches could not be deleted:\na\n" + tip + header +
             "  x;$(rm -rf ~)'s: 1 commit not in cur: git log 'cur..x;$(rm -rf ~)'\\''s'\n",
         "", exitSuccess, callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b",
                                     "existingBranches a b", "workOf a"})},
        {"a failure leaves the report and its status as they are",
         [&](Answers& answers) {
             answers.deletions = {{"a", refused}, {"b", refused}};
             answers.work = fail<WorkEvidence>(failed("git patch-id --stable failed: exit status 128"));
         },
         choosingAll, "y\n", bothLeft,
         "Could not tell where their work is: git patch-id --stable failed: exit status 128\n", exitSuccess, asked},
        {"under --force nothing is asked",
         [&](Answers& answers) { answers.deletions = {{"a", refused}, {"b", refused}}; }, forcingAll, "y\n",
         listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\n" +
             "\nDone, but these branches could not be deleted:\na\nb\n" + tip,
         "", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -D a", "delete -D b", "existingBranches a b"})},
        {"an interrupt while it is told leaves it out and ends the run as interrupted",
         [&](Answers& answers) {
             answering({"a", 2})(answers);
             answers.work = fail<WorkEvidence>(failed("git rev-list --parents --stdin failed: killed by signal 2"));
             answers.interruptedWhileTellingWork = true;
         },
         choosingAll, "y\n", dialogue + "\nInterrupted, these branches were not deleted:\na\nb\n" + tip, "",
         exitInterrupted, asked},
        {"after an interrupt nothing is asked",
         [&](Answers& answers) {
             answers.deletions = {{"a", refused}};
             answers.interruptedWhileDeleting = "a";
             answers.existing = succeed(Names{"a", "b"});
         },
         choosingAll, "y\n",
         dialogue + "\nInterrupted, these branches were not deleted:\na\nb\nNot attempted: 1 of them.\n" + tip, "",
         exitInterrupted,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b"})},
    });
}

TEST(Sweep, HandsGitOnlyTheBranchesThatAreAsListed) {
    const std::string asked = listing + finalList({"a", "b"}) + confirm;
    const std::string notDeleted = "\nDone, but these branches could not be deleted:\n";
    const std::string movedA = "Not deleted: a changed since it was listed (now at feed).\n";
    const std::string vanishedB = "Not deleted: b changed since it was listed (it no longer exists).\n";
    runCases({
        {"a moved branch is left, the other deleted", [](Answers& a) { a.changed = {{"a", "feedface"}}; },
         choosingAll, "y\n", asked + "\nDeleting branches...\n" + notDeleted + "a\n", movedA, exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {"under --force as well", [](Answers& a) { a.changed = {{"a", "feedface"}}; }, forcingAll, "y\n",
         asked + "\nDeleting branches...\n" + notDeleted + "a\n", movedA, exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -D b", "existingBranches a b"})},
        {"a vanished branch is named as not deleted", [](Answers& a) { a.changed = {{"b", std::nullopt}}; },
         choosingAll, "y\n", asked + "\nDeleting branches...\n" + notDeleted + "b\n", vanishedB, exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b"})},
        {"a chosen one among others",
         [](Answers& a) { a.changed = {{"a", "feedface"}, {"b", std::nullopt}}; }, {}, "2\ny\n",
         listing + ask + finalList({"b"}) + confirm + "\nDeleting branches...\n" + notDeleted + "b\n", vanishedB,
         exitSuccess, callsThen({"tipsNow b", "hold interrupts", "existingBranches b"})},
        {"a change beside a refusal keeps the tip",
         [](Answers& a) {
             a.changed = {{"a", "feedface"}};
             a.deletions = {{"b", {true, {}}}};
         },
         choosingAll, "y\n", asked + "\nDeleting branches...\n" + notDeleted + "a\nb\n" + tip, movedA,
         exitSuccess, callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b", "workOf b"})},
        // Git refuses to delete a branch checked out, but not an alias of
        // one, which would leave that work tree's HEAD leading nowhere.
        {"a branch checked out by then is named and kept",
         [](Answers& a) { a.checkedOut = {{"a", {"a", "/w/other"}}}; }, choosingAll, "y\n",
         asked + "\nDeleting branches...\n" + notDeleted + "a\n", "Not deleted: a is checked out at /w/other.\n",
         exitSuccess, callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {"an alias of a branch checked out by then is named and kept",
         [](Answers& a) { a.checkedOut = {{"b", {"dev", "/w/dev"}}}; }, forcingAll, "y\n",
         asked + "\nDeleting branches...\n" + notDeleted + "b\n",
         "Not deleted: b leads to dev, which is checked out at /w/dev.\n", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -D a", "existingBranches a b"})},
        {"a branch that moved and is checked out is named as moved",
         [](Answers& a) {
             a.changed = {{"a", "feedface"}};
             a.checkedOut = {{"a", {"a", "/w/other"}}};
         },
         choosingAll, "y\n", asked + "\nDeleting branches...\n" + notDeleted + "a\n", movedA, exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {"a branch whose upstream exists again is named and kept",
         [](Answers& a) { a.upstreamsBack = {{"a", "refs/remotes/origin/a"}}; }, forcingAll, "y\n",
         asked + "\nDeleting branches...\n" + notDeleted + "a\n", "Not deleted: a's upstream origin/a exists again.\n",
         exitSuccess, callsThen({"tipsNow a b", "hold interrupts", "delete -D b", "existingBranches a b"})},
        {"an alias that leads nowhere by then is named so",
         [](Answers& a) {
             a.confirmed = succeed(std::vector<GoneBranch>{{"a", "c-a", "x", "refs/heads/x"}, {"b", "c-b", ""}, {"cur", "c-cur", ""}});
             a.retargeted = {{"a", std::nullopt}};
         },
         choosingAll, "y\n", asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         "Not deleted: a changed since it was listed (it now leads nowhere).\n", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {"an alias that leads elsewhere by then is named with where",
         [](Answers& a) {
             a.confirmed = succeed(std::vector<GoneBranch>{{"a", "c-a", "x", "refs/heads/x"}, {"b", "c-b", ""}, {"cur", "c-cur", ""}});
             a.retargeted = {{"a", "refs/remotes/origin/main"}};
         },
         choosingAll, "y\n", asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         "Not deleted: a changed since it was listed (it now leads to origin/main).\n", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {"a branch that became an alias is named as changed",
         [](Answers& a) { a.retargeted = {{"b", "refs/heads/a"}}; }, choosingAll, "y\n",
         asked + "\nDeleting branches...\n" + notDeleted + "b\n",
         "Not deleted: b changed since it was listed (it now leads to a).\n", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b"})},
        {"an alias that became a branch at the same commit is named as changed",
         [](Answers& a) {
             a.confirmed = succeed(std::vector<GoneBranch>{{"a", "c-a", "x", "refs/heads/x"}, {"b", "c-b", ""}, {"cur", "c-cur", ""}});
             a.retargeted = {{"a", ""}};
         },
         choosingAll, "y\n", asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         "Not deleted: a changed since it was listed (now at c).\n", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        // A work tree's folder may hold any byte but NUL.
        {"a work tree's folder that could break the line is quoted",
         [](Answers& a) { a.checkedOut = {{"a", {"a", "/w/new\nline\t\"q\"\\\x7f\x01\u00fc"}}}; }, choosingAll, "y\n",
         asked + "\nDeleting branches...\n" + notDeleted + "a\n",
         "Not deleted: a is checked out at \"/w/new\\nline\\t\\\"q\\\"\\\\\\177\\001\u00fc\".\n", exitSuccess,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d b", "existingBranches a b"})},
        {"tips that cannot be read again delete nothing",
         [](Answers& a) { a.tipsNow = failed("git for-each-ref failed: exit status 128"); }, choosingAll, "y\n",
         asked, "Could not check the chosen branches before deleting them: git for-each-ref failed: exit status 128\n",
         exitEnvironmentFailed, callsThen({"tipsNow a b"})},
    });
}

TEST(Sweep, StopsAtAnInterruptAndStillReportsWhatIsLeft) {
    const std::string dialogue = listing + finalList({"a", "b"}) + confirm + "\nDeleting branches...\n";
    const std::string notDeleted = "\nInterrupted, these branches were not deleted:\n";
    const std::string killedA = "Failed to run git branch -d -- a: killed by signal 2 (Interrupt)\n";
    const std::string killedB = "Failed to run git branch -d -- b: killed by signal 2 (Interrupt)\n";
    const Names stoppedAtA = callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b"});
    const Names stoppedAtB =
        callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"});
    runCases({
        {"during the first deletion, which Git did not finish",
         [](Answers& a) {
             a.interruptedWhileDeleting = "a";
             a.deletions = {{"a", {false, failed("git branch -d -- a: killed by signal 2 (Interrupt)")}}};
             a.existing = succeed(Names{"a", "b"});
         },
         choosingAll, "y\n", dialogue + notDeleted + "a\nb\nNot attempted: 1 of them.\n", killedA, exitInterrupted,
         stoppedAtA},
        {"during the first deletion, which Git finished",
         [](Answers& a) {
             a.interruptedWhileDeleting = "a";
             a.existing = succeed(Names{"b"});
         },
         choosingAll, "y\n", dialogue + notDeleted + "b\nNot attempted: 1 of them.\n", "", exitInterrupted,
         stoppedAtA},
        {"during the last deletion",
         [](Answers& a) {
             a.interruptedWhileDeleting = "b";
             a.deletions = {{"b", {false, failed("git branch -d -- b: killed by signal 2 (Interrupt)")}}};
         },
         choosingAll, "y\n", dialogue + notDeleted + "b\n", killedB, exitInterrupted, stoppedAtB},
        {"during the last deletion, which Git finished", [](Answers& a) { a.interruptedWhileDeleting = "b"; },
         choosingAll, "y\n", dialogue + "Done.\n", "Interrupted.\n", exitInterrupted, stoppedAtB},
        {"and what is left cannot be told, asked twice",
         [](Answers& a) {
             a.interruptedWhileDeleting = "a";
             a.existing = fail<Names>(failed("git for-each-ref failed: exit status 128"));
         },
         choosingAll, "y\n", dialogue,
         "Interrupted. Not attempted: b\nCould not check which branches remain: git for-each-ref failed: exit status 128\n"
         "Not known to be deleted: a\n",
         exitInterrupted,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "existingBranches a b", "existingBranches a b"})},
        {"as the interrupts are held, before any Git starts",
         [](Answers& a) {
             a.interruptedAsHeld = true;
             a.existing = succeed(Names{"a", "b"});
         },
         choosingAll, "y\n", dialogue + notDeleted + "a\nb\nNot attempted: 2 of them.\n", "", exitInterrupted,
         callsThen({"tipsNow a b", "hold interrupts", "existingBranches a b"})},
        // Ctrl-C stops the Git that lists what is left as well.
        {"during the listing of what is left, which is made again",
         [](Answers& a) {
             a.deletions = {{"b", {true, {}}}};
             a.existingWhenInterrupted = fail<Names>(failed("git for-each-ref failed: killed by signal 2 (Interrupt)"));
         },
         choosingAll, "y\n", dialogue + notDeleted + "b\n" + tip, "", exitInterrupted,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b",
                    "existingBranches a b"})},
        {"during a listing of what is left that it did not stop",
         [](Answers& a) { a.existingWhenInterrupted = succeed(Names{}); }, choosingAll, "y\n", dialogue + "Done.\n",
         "Interrupted.\n", exitInterrupted,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b"})},
        {"during a listing of what is left, made again in vain",
         [](Answers& a) {
             a.existingWhenInterrupted = fail<Names>(failed("git for-each-ref failed: killed by signal 2 (Interrupt)"));
             a.existing = fail<Names>(failed("git for-each-ref failed: killed by signal 2 (Interrupt)"));
         },
         choosingAll, "y\n", dialogue,
         "Interrupted.\nCould not check which branches remain: git for-each-ref failed: killed by signal 2 (Interrupt)\n"
         "Not known to be deleted: a b\n",
         exitInterrupted,
         callsThen({"tipsNow a b", "hold interrupts", "delete -d a", "delete -d b", "existingBranches a b",
                    "existingBranches a b"})},
    });
}

TEST(Sweep, KeepsEveryAliasOfTheCheckedOutBranch) {
    const auto aliases = [](Answers& a) {
        a.listed = succeed(Names{"a", "alias", "cur", "other-alias"});
        a.confirmed = succeed(std::vector<GoneBranch>{
            {"a", "c-a", ""}, {"alias", "c-cur", "cur"}, {"cur", "c-cur", ""}, {"other-alias", "c-other-alias", "a"}});
    };
    const std::string shown = fetching +
                              "\nLocal branches found with a deleted remote (gone):\n\n"
                              "   1) a\n   2) alias  (current branch, skipped)\n   3) cur  (current branch, skipped)\n"
                              "   4) other-alias\n";
    const Names listed = {"inWorkTree", "fetchPrune", "listedAsGone", "confirmGone a alias cur other-alias",
                          "currentBranch"};
    const auto then = [&](Names more) {
        Names calls = listed;
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };
    runCases({
        {"marked, and left out of --all", aliases, choosingAll, "y\n",
         shown + finalList({"a", "other-alias"}) + confirm + "\nDeleting branches...\nDone.\n", "", exitSuccess,
         then({"tipsNow a other-alias", "hold interrupts", "delete -d a", "delete -d other-alias", "existingBranches a other-alias"})},
        {"chosen alone, nothing to delete", aliases, {}, "2\n",
         shown + ask + "Nothing to delete (current branch will not be deleted).\n", "", exitSuccess, listed},
    });
}

}  // namespace
