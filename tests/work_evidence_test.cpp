/*
 * Checks gatherWork against an in-memory table of commits and refs that answers each command with
 * the text Git would print. A case adds commits, then refs and the checked-out commit, and passes
 * gatherWork a reader bound to that table; the result is worded as one line and compared with the
 * expected one. A commit's change is a plain token, so a squash or a reapplied commit is another
 * commit with the same token, and patch ids are made from tokens. The last two tests use the
 * recorded calls to count commands and to see where gathering stopped.
 */
#include "work_evidence.h"

#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace {

using Names = std::vector<std::string>;

// A commit of the stand-in history: its parents and what it changes, a
// token standing for a patch; empty for a commit that changes nothing.
struct Commit {
    Names parents;
    std::string change;
};

// A ref of the stand-in repository, as the work listing shows it.
struct Ref {
    std::string name;
    std::string commit;  // a name in the history
    // The full name of the ref this one leads to, empty for an ordinary ref.
    std::string symref = {};
    std::string upstream = {};
    std::string remote = {};
    bool head = false;
};

// Git as a table of commits and refs, answering the commands the evidence
// is gathered with as Git would, from the commits' names turned into ids.
class StandInGit {
public:
    void commit(const std::string& name, Names parents, std::string change = {}) {
        // Ids count up from 1 as commits are added. A name added twice keeps its first id, parents
        // and change, since emplace leaves an existing key alone.
        ids_.emplace(name, idOf(commits_.size() + 1));
        names_.emplace(ids_.at(name), name);
        commits_.emplace(name, Commit{std::move(parents), std::move(change)});
    }
    // A line of commits `prefix1`..`prefixN` on `from`, each changing `prefixK`.
    std::string line(const std::string& prefix, std::size_t count, std::string from) {
        for (std::size_t k = 1; k <= count; ++k) {
            const std::string name = prefix + std::to_string(k);
            // An empty `from` makes the first commit a root. After that `from` is the commit just
            // added, so line("old", 3, "") chains old1, old2 and old3 and returns old3.
            commit(name, from.empty() ? Names{} : Names{from}, name);
            from = name;
        }
        return from;
    }
    void ref(Ref ref) { refs_.push_back(std::move(ref)); }
    void head(std::string commit) { head_ = std::move(commit); }
    std::string id(const std::string& name) const { return ids_.at(name); }
    // The change between two commits, as the squash of everything between.
    std::string changeBetween(const std::string& base, const std::string& tip) const {
        std::vector<std::string> changes;
        // What `base` reaches is left out, so a branch that merged main counts its own changes and
        // not main's. Merges and empty commits add nothing.
        for (const std::string& name : reachable({tip}, {base})) {
            if (!commits_.at(name).change.empty()) changes.push_back(commits_.at(name).change);
        }
        // Sorting makes the result depend on which changes are in the range, not on the order they
        // are found in, so equal sets give equal tokens.
        std::sort(changes.begin(), changes.end());
        return joined(changes);
    }

    GitReader reader() {
        // The function holds a pointer to this object, which must outlive it. Each call is
        // recorded before it can fail, so a failing command is the last entry of `calls`.
        return [this](const Names& args, std::optional<std::string> input) {
            calls.push_back(joined(args));
            // After -c and its setting the command's name comes third, otherwise first; `failing`
            // can therefore hold plain names such as rev-parse.
            if (failing.contains(args.at(0) == "-c" ? args.at(2) : args.at(0))) {
                return fail<std::string>(Failure::because("git " + joined(args) + " failed: exit status 3"));
            }
            return succeed(answer(args, input.value_or("")));
        };
    }

    Names calls;
    std::set<std::string> failing;  // the commands that fail

private:
    static std::string idOf(std::size_t number) {
        char id[41];
        // Forty hex digits, padded with zeros, and the closing null fill the 41 bytes exactly.
        std::snprintf(id, sizeof id, "%040zx", number);
        return id;
    }

    std::string answer(const Names& args, const std::string& input) const {
        // Commands are told apart by the position of their arguments, so a change in the order
        // gatherWork passes them must be followed here. A rev-list with --stdin third is a walk;
        // any other is a window, with its limit fourth and its tip last. What matches nothing else
        // is taken for patch-id.
        if (args.at(0) == "for-each-ref") return listing();
        if (args.at(0) == "-c") return id(head_) + "\n";
        if (args.at(0) == "rev-list" && args.at(2) == "--stdin") return walk(input);
        if (args.at(0) == "rev-list") return window(names_.at(args.back()), args.at(3).substr(std::string("--max-count=").size()));
        if (args.at(0) == "diff-tree") return diffs(input);
        return patchIds(input);
    }

    std::string listing() const {
        std::string text;
        for (const Ref& ref : refs_) {
            // Each field ends in a null and each record in a newline after that. The nulls are
            // added as characters because a string literal "\0" would append nothing.
            text += ref.name + '\0' + id(ref.commit) + '\0' + ref.symref + '\0' + ref.upstream + '\0' + ref.remote + '\0' +
                    (ref.head ? "*" : " ") + '\0' + '\n';
        }
        return text;
    }

    // The commits reachable from `from` and from none of `without`.
    std::set<std::string> reachable(const Names& from, const Names& without) const {
        std::set<std::string> excluded;
        std::function<void(const std::string&, std::set<std::string>&)> visit = [&](const std::string& name,
                                                                                      std::set<std::string>& into) {
            // An explicit stack instead of recursion keeps a history of comparedHistory commits
            // from using up the call stack.
            std::vector<std::string> pending{name};
            while (!pending.empty()) {
                const std::string next = pending.back();
                pending.pop_back();
                // A commit met before is skipped, its parents having been queued the first time;
                // otherwise history shared by merges would be walked once for each path to it.
                if (!into.insert(next).second) continue;
                for (const std::string& parent : commits_.at(next).parents) pending.push_back(parent);
            }
        };
        for (const std::string& name : without) visit(name, excluded);
        std::set<std::string> found;
        for (const std::string& name : from) visit(name, found);
        // What remains is ordered by name, so a parent such as b1 can come before its child b2,
        // and walk prints the commits in that order.
        for (const std::string& name : excluded) found.erase(name);
        return found;
    }

    std::string withParents(const std::string& name) const {
        std::string line = id(name);
        for (const std::string& parent : commits_.at(name).parents) line.append(" ").append(id(parent));
        return line + "\n";
    }

    std::string walk(const std::string& input) const {
        Names from;
        Names without;
        for (const std::string_view line : split(input, '\n')) {
            if (line.empty()) continue;
            // A line with ^ excludes that commit and its ancestors, so a tip and a ^base line
            // together select base..tip. An id that is not in the table throws.
            if (line.starts_with('^')) {
                without.push_back(names_.at(std::string(line.substr(1))));
            } else {
                from.push_back(names_.at(std::string(line)));
            }
        }
        std::string text;
        for (const std::string& name : reachable(from, without)) text += withParents(name);
        return text;
    }

    // The commits of `tip` with every commit before its parents, first
    // parents first, at most `count`.
    std::string window(const std::string& tip, const std::string& count) const {
        std::vector<std::string> finished;
        std::set<std::string> seen;
        // Each entry pairs a commit with the index of its next parent to visit. A commit is
        // finished once its parents are dealt with, so ancestors come before descendants until the
        // list is reversed.
        std::vector<std::pair<std::string, std::size_t>> pending{{tip, 0}};
        seen.insert(tip);
        while (!pending.empty()) {
            auto& [name, next] = pending.back();
            const Names& parents = commits_.at(name).parents;
            if (next == parents.size()) {
                // `name` refers into the top entry, so it has to be copied before the pop.
                finished.push_back(name);
                pending.pop_back();
                continue;
            }
            // The index must advance before emplace_back, which may move the entries and leave
            // `name` and `next` dangling.
            const std::string parent = parents[next++];
            if (seen.insert(parent).second) pending.emplace_back(parent, 0);
        }
        // Reversing puts descendants first and, at a merge, the last parent's line before the
        // first's. For top on a merge of side1 and main2, both lines grown from base, the order is
        // top, merge, main2, main1, side1, base.
        std::reverse(finished.begin(), finished.end());
        // Taking the smaller size keeps a short history from being padded with empty names, which
        // withParents could not look up.
        finished.resize(std::min(finished.size(), static_cast<std::size_t>(std::stoul(count))));
        std::string text;
        for (const std::string& name : finished) text += withParents(name);
        return text;
    }

    std::string diffs(const std::string& input) const {
        std::string text;
        for (const std::string_view line : split(input, '\n')) {
            if (line.empty()) continue;
            const std::vector<std::string_view> words = split(line, ' ');
            const std::string& commit = names_.at(std::string(words[0]));
            // One id asks for that commit's own change, two for everything the first has beyond
            // the second. That second form gives a whole branch as one diff, to be compared with a
            // squash.
            const std::string change = words.size() == 1 ? commits_.at(commit).change
                                                         : changeBetween(names_.at(std::string(words[1])), commit);
            // The id is printed even when no diff follows, so a merge or an empty commit appears
            // here but gets no line from patchIds.
            text += std::string(words[0]) + "\n";
            if (!change.empty()) text += "diff --git a/f b/f\n+" + change + "\n";
        }
        return text;
    }

    std::string patchIds(const std::string& input) const {
        std::string text;
        // The id line last seen, to which the next + line belongs.
        std::string_view commit;
        for (const std::string_view line : split(input, '\n')) {
            if (line.starts_with('+')) {
                // Git's patch ids pass over white space.
                std::string token(line.substr(1));
                token.erase(std::remove(token.begin(), token.end(), ' '), token.end());
                text += "patch:" + token + " " + std::string(commit) + "\n";
            } else if (!line.starts_with("diff")) {
                commit = line;
            }
        }
        return text;
    }

    std::map<std::string, Commit> commits_;
    std::map<std::string, std::string> ids_;
    std::map<std::string, std::string> names_;
    std::vector<Ref> refs_;
    std::string head_;
};

// A history with main checked out: "base" with room before it, the
// branches each case adds, their upstreams gone.
struct Case {
    std::string what;
    std::function<void(StandInGit&)> history;
    Names refused;
    std::string expected;  // the evidence, as `described` words it
};

// A word follows the count for each flag that is set, so a word missing from the expected text
// asserts that the flag is false.
std::string described(const WorkEvidence& evidence) {
    std::string text = "upstream=" + evidence.upstream + " default=" + evidence.defaultBranch + ";";
    for (const BranchWork& work : evidence.branches) {
        text += " " + work.name + ":" + std::to_string(work.commitsNotInHead) + (work.beyondBound ? " beyond" : "") +
                (work.changesInHead ? " in-head" : "") + (work.mergedIntoUpstream ? " in-upstream" : "") +
                (work.mergedIntoDefault ? " in-default" : "");
    }
    return text;
}

// main at `tip`, checked out, up to date with origin/main, which origin's
// HEAD leads to.
void checkedOutMain(StandInGit& git, const std::string& tip, const std::string& upstreamTip = {}) {
    // Without `upstreamTip`, main and origin/main are the same commit, and the cases then expect
    // both the upstream and the default to be empty.
    git.ref({"refs/heads/main", tip, "", "refs/remotes/origin/main", "origin", true});
    git.ref({"refs/remotes/origin/main", upstreamTip.empty() ? tip : upstreamTip});
    git.ref({"refs/remotes/origin/HEAD", upstreamTip.empty() ? tip : upstreamTip, "refs/remotes/origin/main"});
    git.head(tip);
}

void goneBranch(StandInGit& git, const std::string& name, const std::string& tip) {
    // The upstream is named here but no ref of that name is added, which is what makes it gone.
    git.ref({"refs/heads/" + name, tip, "", "refs/remotes/origin/" + name, "origin"});
}

// The squash of `from`..`tip` as one commit on `onto`.
void squash(StandInGit& git, const std::string& name, const std::string& onto, const std::string& from,
            const std::string& tip) {
    // The change is worked out now and stored, so `from`, `tip` and the commits between them must
    // already be in the table.
    git.commit(name, {onto}, git.changeBetween(from, tip));
}

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case lets the cases reuse names such as b1 and squashed.
        StandInGit git;
        git.line("old", 3, "");
        git.commit("base", {"old3"}, "base");
        c.history(git);
        const Outcome<WorkEvidence> evidence = gatherWork(git.reader(), c.refused);
        // A failure here leaves runCases, since there is no evidence to read, and the remaining
        // cases do not run. A mismatch below still lets the next case run.
        ASSERT_FALSE(evidence.failure) << evidence.failure.text();
        EXPECT_EQ(described(evidence.value), c.expected);
    }
}

TEST(GatherWork, FindsSquashAndRebaseMergesOnPatchIdsAlone) {
    runCases({
        {"a squash, with main gone on after it",
         [](StandInGit& git) {
             git.line("b", 2, "base");
             // squashed holds the changes of b1 and b2 in one token. The expected 2 counts those
             // two commits, which main still lacks as commits.
             squash(git, "squashed", "base", "base", "b2");
             checkedOutMain(git, git.line("later", 2, "squashed"));
             goneBranch(git, "b", "b2");
         },
         {"b"}, "upstream= default=; b:2 in-head"},
        {"each commit applied again, as a rebase merge does",
         [](StandInGit& git) {
             git.line("b", 2, "base");
             // The copies carry the tokens of b1 and b2 one by one, so no single commit of main
             // matches the whole branch and the match has to be made commit by commit.
             git.commit("again1", {"base"}, "b1");
             git.commit("again2", {"again1"}, "b2");
             checkedOutMain(git, "again2");
             goneBranch(git, "b", "b2");
         },
         {"b"}, "upstream= default=; b:2 in-head"},
        {"only part of it applied",
         [](StandInGit& git) {
             git.line("b", 2, "base");
             // b2's change is nowhere in main, so a match for b1 alone must not count.
             git.commit("again1", {"base"}, "b1");
             checkedOutMain(git, "again1");
             goneBranch(git, "b", "b2");
         },
         {"b"}, "upstream= default=; b:2"},
        {"changed after its squash",
         [](StandInGit& git) {
             git.line("b", 2, "base");
             squash(git, "squashed", "base", "base", "b2");
             // The branch's whole change now has three parts and the squash two, and b3 has no
             // match of its own either.
             git.commit("b3", {"b2"}, "b3");
             checkedOutMain(git, "squashed");
             goneBranch(git, "b", "b3");
         },
         {"b"}, "upstream= default=; b:3"},
        {"a squash that differs in white space alone",
         [](StandInGit& git) {
             git.line("b", 2, "base");
             // With spaces dropped, both sides get the id patch:b1b2, yet no in-head is expected:
             // equal patch ids do not settle it when the changes differ in white space.
             git.commit("squashed", {"base"}, "b1  b2");
             checkedOutMain(git, "squashed");
             goneBranch(git, "b", "b2");
         },
         {"b"}, "upstream= default=; b:2"},
        {"a squash whose conflict was resolved otherwise",
         [](StandInGit& git) {
             git.line("b", 2, "base");
             git.commit("squashed", {"base"}, "b1 b2 resolved");
             checkedOutMain(git, "squashed");
             goneBranch(git, "b", "b2");
         },
         {"b"}, "upstream= default=; b:2"},
        {"nothing but empty commits",
         [](StandInGit& git) {
             // Neither commit yields a patch id to look for. The branch still counts as in-head,
             // because it has no change that main could lack.
             git.commit("e1", {"base"});
             git.commit("e2", {"e1"});
             checkedOutMain(git, git.line("later", 1, "base"));
             goneBranch(git, "e", "e2");
         },
         {"e"}, "upstream= default=; e:2 in-head"},
        // The same change in main before the branch grew is no sign that
        // the branch's commit reached main.
        {"a commit's change found only before the merge base",
         [](StandInGit& git) {
             git.commit("early", {"base"}, "x");
             git.commit("undone", {"early"}, "undo x");
             // The merge base of b is undone, which leaves later1 as the one commit of main to
             // compare. early has the same change x but lies below that base.
             git.commit("b1", {"undone"}, "x");
             // A branch from further back has main's commits since "base"
             // compared.
             git.line("c", 1, "base");
             checkedOutMain(git, git.line("later", 1, "undone"));
             goneBranch(git, "b", "b1");
             goneBranch(git, "c", "c1");
         },
         {"b", "c"}, "upstream= default=; b:1 c:1"},
        {"a branch that merged main into itself, squashed",
         [](StandInGit& git) {
             git.line("b", 1, "base");
             git.line("m", 1, "base");
             git.commit("merge", {"b1", "m1"}, "");
             git.commit("b2", {"merge"}, "b2");
             // The branch has merged m1, so m1 is the merge base and the squash holds b1 and b2
             // without m1's change. The 3 counts b1, merge and b2.
             squash(git, "squashed", "m1", "m1", "b2");
             checkedOutMain(git, "squashed");
             goneBranch(git, "b", "b2");
         },
         {"b"}, "upstream= default=; b:3 in-head"},
        {"a branch with a merge is no rebase merge, whatever its commits",
         [](StandInGit& git) {
             git.line("b", 1, "base");
             git.line("c", 1, "base");
             // The 3 counts b1, c1 and merge. main has both changes in separate commits but no
             // commit with the two together, so the whole branch has no match.
             git.commit("merge", {"b1", "c1"}, "");
             git.commit("again1", {"base"}, "b1");
             git.commit("again2", {"again1"}, "c1");
             git.commit("apart", {"again2"}, "apart");
             checkedOutMain(git, "apart");
             goneBranch(git, "b", "merge");
         },
         {"b"}, "upstream= default=; b:3"},
        // Two best merge bases: "its change since the merge base" has no
        // one meaning, so nothing is claimed of it.
        {"a criss-cross merge",
         [](StandInGit& git) {
             git.line("x", 1, "base");
             git.line("y", 1, "base");
             // main reaches x1 and y1 through my, the branch through mx, and neither of the two is
             // an ancestor of the other. The 2 counts mx and b1.
             git.commit("mx", {"x1", "y1"}, "");
             git.commit("my", {"y1", "x1"}, "");
             git.commit("b1", {"mx"}, "b1");
             // Its change since either merge base is in main.
             squash(git, "squashed", "my", "x1", "b1");
             squash(git, "squashed again", "squashed", "y1", "b1");
             checkedOutMain(git, "squashed again");
             goneBranch(git, "b", "b1");
         },
         {"b"}, "upstream= default=; b:2"},
    });
}

TEST(GatherWork, TellsTheBranchesMergedElsewhereAndTheOnesGitRefusedForOtherReasons) {
    runCases({
        {"merged into the upstream that main is behind",
         [](StandInGit& git) {
             git.line("b", 2, "base");
             squash(git, "squashed", "base", "base", "b2");
             // main stays at base while origin/main and origin/HEAD lead to squashed. The upstream
             // is also the default branch here, and the expected text names it once, as the
             // upstream.
             checkedOutMain(git, "base", "squashed");
             goneBranch(git, "b", "b2");
         },
         {"b"}, "upstream=origin/main default=; b:2 in-upstream"},
        {"merged into the remote's default branch, from a feature branch",
         [](StandInGit& git) {
             git.line("b", 1, "base");
             // b1 is a parent of merged, which has no change of its own, so the branch is merged
             // by ancestry and not by a matching patch.
             git.commit("merged", {"base", "b1"});
             git.line("feature", 1, "base");
             git.ref({"refs/heads/feature", "feature1", "", "refs/remotes/origin/feature", "origin", true});
             git.ref({"refs/remotes/origin/feature", "feature1"});
             git.ref({"refs/remotes/origin/main", "merged"});
             git.ref({"refs/remotes/origin/HEAD", "merged", "refs/remotes/origin/main"});
             git.head("feature1");
             goneBranch(git, "b", "b1");
         },
         {"b"}, "upstream= default=origin/main; b:1 in-default"},
        {"the default branch of the checked-out branch's own remote",
         [](StandInGit& git) {
             git.line("b", 1, "base");
             git.commit("merged", {"base", "b1"});
             git.ref({"refs/heads/main", "base", "", "refs/remotes/fork/main", "fork", true});
             git.ref({"refs/remotes/fork/main", "base"});
             // fork's HEAD leads to trunk, not to the upstream fork/main, and origin's HEAD is at
             // a commit without b1. Expecting fork/trunk ties the choice to the checked-out
             // branch's remote.
             git.ref({"refs/remotes/fork/HEAD", "merged", "refs/remotes/fork/trunk"});
             git.ref({"refs/remotes/origin/HEAD", "base", "refs/remotes/origin/main"});
             git.head("base");
             goneBranch(git, "b", "b1");
         },
         {"b"}, "upstream= default=fork/trunk; b:1 in-default"},
        {"in main's history already, or no branch of its own",
         [](StandInGit& git) {
             checkedOutMain(git, git.line("later", 1, "base"));
             goneBranch(git, "locked", "base");
             // alias is a symbolic ref and missing has no ref at all, so neither gets an entry.
             // locked gets one with 0, as main already contains base.
             git.ref({"refs/heads/alias", "base", "refs/heads/main", "refs/remotes/origin/alias", "origin"});
         },
         {"locked", "alias", "missing"}, "upstream= default=; locked:0"},
    });
}

// A main of `length` commits on "base", and a branch squashed into its
// tip that grew from the commit `forkedAt` back from there.
void longHistory(StandInGit& git, std::size_t length, std::size_t forkedAt) {
    const std::string tip = git.line("main", length, "base");
    // Counting the squash as the window's commit 1, main's tip is 2 and the fork is `forkedAt` +
    // 2. So comparedHistory - 2 puts the fork at place comparedHistory, and comparedHistory - 1
    // one place further. `forkedAt` must stay below `length`, as the commits are numbered from 1.
    const std::string fork = forkedAt == 0 ? tip : std::string("main").append(std::to_string(length - forkedAt));
    git.line("b", 1, fork);
    squash(git, "squashed", tip, fork, "b1");
    checkedOutMain(git, "squashed");
    goneBranch(git, "b", "b1");
}

TEST(GatherWork, ClaimsNothingWhereTheComparisonWouldPassTheBound) {
    // With the squash at the top, the window holds the commits from the
    // squash back; the merge base is the window's last, or the first past it.
    runCases({
        {"the merge base the last commit compared",
         [](StandInGit& git) { longHistory(git, comparedHistory + 1, comparedHistory - 2); }, {"b"},
         "upstream= default=; b:1 in-head"},
        {"the merge base the first commit past them",
         [](StandInGit& git) { longHistory(git, comparedHistory + 1, comparedHistory - 1); }, {"b"},
         "upstream= default=; b:1 beyond"},
        // The squash on a side line that the window leaves out: a commit
        // past the window that is not below the merge base.
        {"a line of history past the window that is not below the merge base",
         [](StandInGit& git) {
             const std::string tip = git.line("main", comparedHistory, "base");
             git.line("b", 1, tip);
             squash(git, "side1", "base", tip, "b1");
             // The merge base, main's tip, comes third in the window. With side1 as first parent,
             // window lists it after main's comparedHistory commits, at place comparedHistory + 3.
             git.commit("merge", {"side1", tip});
             git.commit("top", {"merge"}, "top");
             checkedOutMain(git, "top");
             goneBranch(git, "b", "b1");
         },
         {"b"}, "upstream= default=; b:1 beyond"},
    });
}

TEST(GatherWork, AsksGitAsOftenForOneBranchAsForMany) {
    const auto callsFor = [](std::size_t branches) {
        StandInGit git;
        git.commit("base", {}, "base");
        std::string tip = "base";
        Names refused;
        for (std::size_t branch = 1; branch <= branches; ++branch) {
            const std::string name = std::string("b").append(std::to_string(branch)).append("-");
            git.line(name, 2, tip);
            const std::string squashed = std::string("s").append(std::to_string(branch));
            // Each branch is squashed onto the commit it grew from and the next one starts at that
            // squash, so every branch has a merge base of its own. Commands run per branch would
            // raise the count.
            squash(git, squashed, tip, tip, name + "2");
            tip = squashed;
            goneBranch(git, name, name + "2");
            refused.push_back(name);
        }
        // The upstream is one commit ahead of main so that its own walk and window are counted: 1
        // + 1 + 2 * 2 + 2 = 8.
        checkedOutMain(git, tip, git.line("ahead", 1, tip));
        const Outcome<WorkEvidence> evidence = gatherWork(git.reader(), refused);
        EXPECT_FALSE(evidence.failure) << evidence.failure.text();
        EXPECT_EQ(evidence.value.branches.size(), branches);
        for (const BranchWork& work : evidence.value.branches) EXPECT_TRUE(work.changesInHead) << work.name;
        return git.calls.size();
    };
    EXPECT_EQ(callsFor(1), callsFor(20));
    // The listing, HEAD, a walk and a window for main and for its upstream,
    // the diffs and their patch ids.
    EXPECT_EQ(callsFor(3), 8U);
}

TEST(GatherWork, FailsWithTheFirstCommandThatFails) {
    // rev-list covers both the walk and the window, so whichever is asked first fails.
    for (const std::string command : {"for-each-ref", "rev-parse", "rev-list", "diff-tree", "patch-id"}) {
        SCOPED_TRACE(command);
        StandInGit git;
        git.commit("base", {}, "base");
        git.line("b", 1, "base");
        squash(git, "squashed", "base", "base", "b1");
        checkedOutMain(git, "squashed");
        goneBranch(git, "b", "b1");
        git.failing.insert(command);
        const Outcome<WorkEvidence> evidence = gatherWork(git.reader(), {"b"});
        ASSERT_TRUE(evidence.failure);
        // The failure must belong to the last recorded call, so gatherWork may ask nothing more
        // after it. The next check ties that call to the command set to fail.
        EXPECT_EQ(evidence.failure.text(), "git " + git.calls.back() + " failed: exit status 3");
        EXPECT_NE(git.calls.back().find(command), std::string::npos);
    }
}

}  // namespace
