/*
 * Checks how gone branches are confirmed, and how branch tips are read, from listings of refs
 * written out as strings. Small builders make the records, whose fields each end in a NUL; a test
 * passes them on with the branch names it asks about, and compares the branches that come back,
 * mostly by name or as one line of text. The two listings have different layouts, so a record made
 * for one does not fit the other. A listing that does not parse whole must give a failure and no
 * branches. Work trees come in by two ways, through fields of the records and through separate
 * claims, and both are followed through aliases.
 */
#include "ref_listing.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

// The object of any record whose test does not look at commits.
constexpr std::string_view commit = "c0ffee";

// Where a work tree stands on a branch: its folder, and "*" when it is
// this one, " " when another.
struct Worktree {
    // Empty when no work tree stands on the ref.
    std::string_view folder;
    std::string_view head = " ";
};

// One record as Git writes it in the listing's format: the ref, its
// upstream, its object, where it ends as a symbolic ref, and the work tree
// whose HEAD ends at it.
std::string record(std::string_view ref, std::string_view upstream = "", std::string_view lineEnd = "\n",
                   std::string_view object = commit, std::string_view symref = "", Worktree worktree = {}) {
    // The NUL after each field lets an upstream or a folder hold a line feed without ending the
    // record. record("refs/heads/a") gives the ref, an empty upstream, "c0ffee", an empty symref,
    // an empty folder and " ", each with its NUL, and then the line feed.
    std::string text;
    for (const std::string_view field : {ref, upstream, object, symref, worktree.folder, worktree.head}) {
        text.append(field).append(1, '\0');
    }
    return text.append(lineEnd);
}

// A branch with the upstream `upstream`, which exists as a ref unless `gone`.
std::string branch(std::string_view name, std::string_view upstream, bool gone) {
    // An upstream exists only by having a record of its own, so the second record is what makes
    // the branch live. An upstream under refs/heads/ thereby adds another branch to the listing.
    return record("refs/heads/" + std::string(name), upstream) + (gone ? "" : record(upstream));
}

// `listed` holds the names asked about and `gone` those expected back, in that order. The refs in
// `listing` may include branches that are not asked about.
struct RefCase {
    std::string what;
    std::string listing;
    Names listed;
    Names gone;
};

TEST(GoneByRefs, KeepsTheListedBranchesWhoseUpstreamIsNoRef) {
    const std::string live = branch("live", "refs/remotes/origin/live", false);
    // A branch comes back only when it is both asked about and gone in the refs: "missing" has no
    // record, and "other" is gone but was not asked about. The name "refs/tags/xgone" is chosen
    // for its length: "refs/tags/x" has 11 characters, as many as "refs/heads/", so cutting a
    // prefix by length alone would turn the tag into branch "gone". In the case of an upstream
    // with a line feed, reading by lines would find the live branch in its second half.
    const std::vector<RefCase> cases = {
        {"upstream gone", branch("old", "refs/remotes/origin/old", true) + live, {"old", "live"}, {"old"}},
        {"no upstream configured", record("refs/heads/plain"), {"plain"}, {}},
        {"an upstream listed before its branch", record("refs/remotes/origin/a") + record("refs/heads/a",
                                                                                       "refs/remotes/origin/a"),
         {"a"}, {}},
        // Git reads each of these upstreams as any other ref: gone when it
        // is not in the listing.
        {"a local branch as upstream", branch("l", "refs/heads/base", true) + branch("k", "refs/heads/main", false),
         {"k", "l"}, {"l"}},
        {"a tag as upstream", branch("t", "refs/tags/v1", true) + branch("u", "refs/tags/v2", false), {"t", "u"},
         {"t"}},
        {"a ref elsewhere under refs/", branch("n", "refs/notes/x", true) + branch("m", "refs/other/y", false),
         {"m", "n"}, {"n"}},
        // A symbolic ref is listed under its own name only when it leads
        // to an object, so one that leads nowhere is missing.
        {"a symbolic ref as upstream", branch("s", "refs/remotes/origin/HEAD", false), {"s"}, {}},
        {"outside refs/: never gone", record("refs/heads/o", "ORIG_HEAD") + record("refs/heads/h", "HEAD"),
         {"h", "o"}, {}},
        // A configured value may hold a line feed: no ref is named so.
        {"an upstream holding a line feed", record("refs/heads/f", "refs/heads/x\nrefs/heads/live") + live,
         {"f", "live"}, {"f"}},
        {"listed but not in the refs", branch("other", "refs/remotes/origin/other", true), {"missing"}, {}},
        {"a ref below the listed branch", branch("a/b", "refs/remotes/origin/a/b", true), {"a"}, {}},
        {"only the whole branch prefix makes a branch", record("refs/tags/xgone", "refs/remotes/origin/gone"),
         {"gone"}, {}},
        {"carriage-return line ends",
         record("refs/heads/gone", "refs/remotes/o/gone", "\r\n") + record("refs/heads/live", "refs/tags/t", "\r\n") +
             record("refs/tags/t", "", "\r\n"),
         {"gone", "live"}, {"gone"}},
        {"the listed order is kept",
         branch("a", "refs/remotes/o/a", true) + branch("b", "refs/remotes/o/b", true), {"b", "a"}, {"b", "a"}},
        {"an empty listing", "", {"gone"}, {}},
        // Where a work tree stands: another one's branch is left out, as
        // `git branch -vv` leaves it out by its mark, and so is every
        // alias that leads to it; this one's is listed, to be marked.
        {"another work tree's branch", record("refs/heads/w", "refs/remotes/o/w", "\n", commit, "", {"/other"}),
         {"w"}, {}},
        {"this work tree's branch", record("refs/heads/h", "refs/remotes/o/h", "\n", commit, "", {"/here", "*"}),
         {"h"}, {"h"}},
        {"an alias of another work tree's branch",
         record("refs/heads/alias", "refs/remotes/o/alias", "\n", commit, "refs/heads/w") +
             record("refs/heads/w", "", "\n", commit, "", {"/other"}),
         {"alias"}, {}},
        {"an alias of this work tree's branch",
         record("refs/heads/alias", "refs/remotes/o/alias", "\n", commit, "refs/heads/h") +
             record("refs/heads/h", "", "\n", commit, "", {"/here", "*"}),
         {"alias"}, {"alias"}},
        {"a work tree's folder holding a line feed",
         record("refs/heads/w", "refs/remotes/o/w", "\n", commit, "", {"/a\nrefs/heads/x"}) +
             branch("x", "refs/remotes/o/x", true),
         {"w", "x"}, {"x"}},
        // Git reads the checked-out branch's upstream for a branch named
        // HEAD, so its own cannot be told.
        {"a branch named HEAD", branch("HEAD", "refs/remotes/o/HEAD", true) + branch("HEADS", "refs/remotes/o/S", true),
         {"HEAD", "HEADS"}, {"HEADS"}},
        // Git treats only the exact name so.
        {"branches named head in other letter cases",
         branch("Head", "refs/remotes/o/Head", true) + branch("head", "refs/remotes/o/head", true), {"Head", "head"},
         {"Head", "head"}},
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome<std::vector<GoneBranch>> gone = goneByRefs(c.listed, c.listing);
        // Checked apart from the names, because a failure also comes with an empty list and would
        // pass for the cases that expect no branch.
        EXPECT_FALSE(gone.failure);
        EXPECT_EQ(namesOf(gone.value), c.gone);
    }
}

// `failure` is the whole text of the message, not a part of it. Both listings' parsing tests use
// this type.
struct BrokenCase {
    std::string what;
    std::string listing;
    std::string failure;
};

// The commit comes from the branch's own record and the target from its symref field, which is
// empty for a plain branch. "remote-alias" names a target that has no record here, and still
// reports it. "main" is its own upstream, so it is live, and it is not asked about either.
TEST(GoneByRefs, GivesEachBranchsCommitAndTheRefItsAliasChainEndsAt) {
    const std::string gone = "refs/remotes/origin/gone";
    const std::string listing = record("refs/heads/plain", gone, "\n", "1111") +
                                record("refs/heads/alias", gone, "\n", "2222", "refs/heads/main") +
                                record("refs/heads/remote-alias", gone, "\n", "3333", "refs/remotes/origin/main") +
                                record("refs/heads/main", "refs/heads/main", "\n", "2222");
    const Outcome<std::vector<GoneBranch>> confirmed = goneByRefs({"alias", "plain", "remote-alias"}, listing);
    ASSERT_FALSE(confirmed.failure);
    // The loop below indexes the result by the expected entries, so a shorter result has to stop
    // the test here.
    ASSERT_EQ(confirmed.value.size(), 3u);
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"alias", "2222", "refs/heads/main"}, {"plain", "1111", ""}, {"remote-alias", "3333", "refs/remotes/origin/main"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const GoneBranch& branch = confirmed.value[i];
        EXPECT_EQ(std::tie(branch.name, branch.tip, branch.leadsTo), expected[i]);
    }
}

TEST(GoneByRefs, FailsOnAListingThatDoesNotParseWhole) {
    // Each would otherwise confirm "a": its upstream is missing.
    const std::string gone = record("refs/heads/a", "refs/remotes/o/a");
    // The two messages part input that runs out from input that is there but does not fit. "junk"
    // after a finished record starts a new one that never reaches its NUL, so it counts as cut;
    // "junk" where the line end belongs is malformed.
    const std::string cut = "its output ends inside a record";
    // The byte is where the broken record starts, not where the fault lies in it. The record in
    // `gone` is 42 bytes long, so a bad second record is reported at byte 42.
    const std::string malformed = "its output holds a malformed record at byte ";
    // The s suffix on the handwritten records keeps their NULs; as plain C strings they would end
    // at the first one. In the first case the sixth field holds only the line feed and has no NUL,
    // so the input ends inside it.
    const std::vector<BrokenCase> cases = {
        {"a record without its last field", gone + "refs/heads/cut\0refs/x\0c0ffee\0\0/w\0\n"s, cut},
        {"a record without its line end", gone + record("refs/heads/b", "refs/x", ""), cut},
        {"a record cut after its carriage return", gone + record("refs/heads/b", "refs/x", "\r"), cut},
        {"a ref without its end", gone + "refs/heads/b", cut},
        {"text after the line end", gone + record("refs/heads/b", "refs/x", "\njunk"), cut},
        {"an empty ref", gone + record("", ""), malformed + std::to_string(gone.size())},
        {"a ref holding a line feed", gone + record("refs/remotes/o/b\nrefs/heads/b", ""), malformed + std::to_string(gone.size())},
        {"a broken record first", "refs/heads/b\0x\0c0ffee\0\0\0 \0junk\n"s + gone, malformed + "0"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome<std::vector<GoneBranch>> confirmed = goneByRefs({"a"}, c.listing);
        EXPECT_EQ(confirmed.failure.text(), c.failure);
        EXPECT_EQ(namesOf(confirmed.value), Names{});
    }
}

// One record of the tip listing: the branch, its commit, that commit
// abbreviated, where it ends as a symbolic ref, the work tree whose HEAD
// ends at it and its upstream.
std::string tipRecord(std::string_view name, std::string_view symref = "", std::string_view worktree = "",
                      std::string_view object = "c0ffee1", std::string_view shortObject = "c0f",
                      std::string_view upstream = "") {
    // The upstream is the last field here, not the second, and there is no "*" mark. The name
    // always gets the branch prefix, so tests write records of other refs by hand.
    std::string text;
    // The first element is a std::string, and a braced list needs one type, so the others are
    // converted as well. The list lives until the loop ends, which keeps each view valid.
    for (const std::string_view field : {"refs/heads/" + std::string(name), std::string(object), std::string(shortObject),
                                         std::string(symref), std::string(worktree), std::string(upstream)}) {
        text.append(field).append(1, '\0');
    }
    return text.append("\n");
}

// A tip as one comparable text: name, commit, short commit, the ref it
// leads to, its live upstream, and the branch checked out with its work
// tree.
std::string described(const BranchTip& tip) {
    // Empty fields keep their separating space, so a missing one shows: a plain branch with no
    // target, live upstream or work tree ends in "c0f", three spaces and "@".
    return tip.name + " " + tip.tip + " " + tip.shortTip + " " + tip.leadsTo + " " + tip.liveUpstream + " " +
           tip.checkedOut.branch + "@" + tip.checkedOut.worktree;
}

TEST(BranchTips, GivesEachChosenBranchsCommitAndTheWorkTreeItLeadsTo) {
    // "alias" has another commit than "here", to show that a tip is the branch's own even when its
    // work tree is found through the target. "back" and "gone" differ only in whether their
    // upstream has a record, and only "back" reports one.
    const std::string listing = tipRecord("plain") + tipRecord("here", "", "/w/here", "2222222", "222") +
                                tipRecord("alias", "refs/heads/here") + tipRecord("alias-of-plain", "refs/heads/plain") +
                                tipRecord("to-remote", "refs/remotes/o/here") + tipRecord("to-missing", "refs/heads/nothing") +
                                tipRecord("beyond", "", "/w/a\nb") + tipRecord("x/below") +
                                tipRecord("back", "", "", "c0ffee1", "c0f", "refs/remotes/o/back") +
                                tipRecord("gone", "", "", "c0ffee1", "c0f", "refs/remotes/o/gone") +
                                "refs/remotes/o/back\0c0ffee1\0c0f\0\0\0\0\n"s + "refs/tags/v1\0c0ffee1\0c0f\0\0\0\0\n"s;
    // The tips follow the order of these names, not that of the listing. "x" and "v1" give no tip
    // and no failure: the listing has only "x/below" and a tag "v1".
    const Outcome<std::vector<BranchTip>> tips = branchTips(
        {"x", "alias", "plain", "here", "alias-of-plain", "to-remote", "to-missing", "beyond", "back", "gone", "v1"},
        listing);
    ASSERT_FALSE(tips.failure) << tips.failure.text();
    std::vector<std::string> found;
    for (const BranchTip& tip : tips.value) found.push_back(described(tip));
    EXPECT_EQ(found, (Names{"alias c0ffee1 c0f refs/heads/here  here@/w/here", "plain c0ffee1 c0f   @",
                            "here 2222222 222   here@/w/here", "alias-of-plain c0ffee1 c0f refs/heads/plain  @",
                            "to-remote c0ffee1 c0f refs/remotes/o/here  @", "to-missing c0ffee1 c0f refs/heads/nothing  @",
                            "beyond c0ffee1 c0f   beyond@/w/a\nb", "back c0ffee1 c0f  refs/remotes/o/back @",
                            "gone c0ffee1 c0f   @"}));
}

TEST(BranchTips, FailsOnAListingThatDoesNotParseWhole) {
    const std::string good = tipRecord("a");
    // The good record takes 29 bytes, so the broken one after it starts at byte 29.
    const std::string malformed = "its output holds a malformed record at byte " + std::to_string(good.size());
    // The commit and its abbreviation must both be filled, while the last three fields may be
    // empty, as they are in the good record.
    const std::vector<BrokenCase> cases = {
        {"no commit", good + tipRecord("b", "", "", "", "b"), malformed},
        {"no abbreviated commit", good + tipRecord("b", "", "", "b2", ""), malformed},
        {"a ref outside refs/", good + "HEAD\0b2\0b\0\0\0\0\n"s, malformed},
        {"a record cut short", good + "refs/heads/b\0b2\0b\0\0\0\n"s, "its output ends inside a record"},
        {"a record without its line end", good + "refs/heads/b\0b2\0b\0\0\0\0"s, "its output ends inside a record"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome<std::vector<BranchTip>> tips = branchTips({"a"}, c.listing);
        EXPECT_EQ(tips.failure.text(), c.failure);
        EXPECT_TRUE(tips.value.empty());
    }
}

}  // namespace

namespace {

// Claims name a full ref, a folder and, as the third value, whether the work tree is this one.
// They count at the ref where an alias ends, so a claim on "rb" also decides for "al". Another
// work tree's claim leaves the branch out, this one's keeps and marks it, and this one's wins when
// both claim the same ref.
TEST(GoneByRefs, CountsWhatWorkTreesClaimAsTheListingsOwnMarks) {
    const std::string gone = "refs/remotes/o/gone";
    // "to-here" ends at a remote-tracking ref that carries "*" with an empty folder, so it is
    // marked in each case, even without claims. "plain" is touched by no claim and shows that the
    // others leave it alone.
    const std::string listing =
        record("refs/heads/rb", gone) + record("refs/heads/al", gone, "\n", commit, "refs/heads/rb") +
        record("refs/heads/to-remote", gone, "\n", commit, "refs/remotes/o/main") + record("refs/remotes/o/main") +
        record("refs/heads/to-here", gone, "\n", commit, "refs/remotes/o/here") +
        record("refs/remotes/o/here", "", "\n", commit, "", {"", "*"}) + record("refs/heads/plain", gone);
    const Names listed = {"al", "plain", "rb", "to-here", "to-remote"};
    const std::vector<std::tuple<std::string, std::vector<WorkTreeClaim>, Names, Names>> cases = {
        // (what, the claims, the branches listed, those marked as this work tree's)
        {"none", {}, {"al", "plain", "rb", "to-here", "to-remote"}, {"to-here"}},
        {"a branch another work tree rebases, and its alias", {{"refs/heads/rb", "/w"}},
         {"plain", "to-here", "to-remote"}, {"to-here"}},
        {"a branch this work tree rebases, and its alias", {{"refs/heads/rb", "/here", true}},
         {"al", "plain", "rb", "to-here", "to-remote"}, {"al", "rb", "to-here"}},
        {"this work tree's claim beside another's", {{"refs/heads/rb", "/w"}, {"refs/heads/rb", "/here", true}},
         {"al", "plain", "rb", "to-here", "to-remote"}, {"al", "rb", "to-here"}},
        {"a linked work tree's HEAD on a remote-tracking branch", {{"refs/remotes/o/main", "/w"}},
         {"al", "plain", "rb", "to-here"}, {"to-here"}},
    };
    for (const auto& [what, claims, shown, marked] : cases) {
        SCOPED_TRACE(what);
        const Outcome<std::vector<GoneBranch>> confirmed = goneByRefs(listed, listing, claims);
        ASSERT_FALSE(confirmed.failure) << confirmed.failure.text();
        Names here;
        for (const GoneBranch& branch : confirmed.value) {
            if (branch.checkedOutHere) here.push_back(branch.name);
        }
        EXPECT_EQ(namesOf(confirmed.value), shown);
        EXPECT_EQ(here, marked);
    }
}

// The records leave their work tree field empty, so the folders can only come from the claims. The
// alias reports "rb", the branch that is claimed, and not its own name. A claimed ref that is no
// branch keeps its full name, as "refs/tags/v1" does, and needs no record in the listing.
TEST(BranchTips, NamesTheWorkTreeThatClaimsABranchOrWhereItLeads) {
    const std::string listing = tipRecord("rb") + tipRecord("al", "refs/heads/rb") +
                                tipRecord("to-tag", "refs/tags/v1") + tipRecord("plain");
    const Outcome<std::vector<BranchTip>> tips = branchTips(
        {"rb", "al", "to-tag", "plain"}, listing, {{"refs/heads/rb", "/w/rebasing"}, {"refs/tags/v1", "/w/on-tag"}});
    ASSERT_FALSE(tips.failure) << tips.failure.text();
    std::vector<std::string> found;
    for (const BranchTip& tip : tips.value) found.push_back(tip.name + " " + tip.checkedOut.branch + "@" + tip.checkedOut.worktree);
    EXPECT_EQ(found, (Names{"rb rb@/w/rebasing", "al rb@/w/rebasing", "to-tag refs/tags/v1@/w/on-tag", "plain @"}));
}

}  // namespace

namespace {

// No claims are passed, so the mark comes from the "*" in the record of "cur" alone. "alias" has
// no mark of its own and gets it through its symref, while "plain" is confirmed as gone but stays
// unmarked.
TEST(GoneByRefs, MarksThisWorkTreesBranchAndEveryAliasThatEndsThere) {
    const std::string gone = "refs/remotes/o/gone";
    const std::string listing = record("refs/heads/cur", gone, "\n", commit, "", {"/here", "*"}) +
                                record("refs/heads/alias", gone, "\n", commit, "refs/heads/cur") +
                                record("refs/heads/plain", gone);
    const Outcome<std::vector<GoneBranch>> confirmed = goneByRefs({"alias", "cur", "plain"}, listing);
    ASSERT_FALSE(confirmed.failure) << confirmed.failure.text();
    Names here;
    for (const GoneBranch& branch : confirmed.value) {
        if (branch.checkedOutHere) here.push_back(branch.name);
    }
    EXPECT_EQ(namesOf(confirmed.value), (Names{"alias", "cur", "plain"}));
    EXPECT_EQ(here, (Names{"alias", "cur"}));
}

}  // namespace
