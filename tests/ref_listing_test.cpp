#include "ref_listing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

// One record as Git writes it in the listings' formats: the ref, then its
// tracking state or its upstream.
std::string record(std::string_view ref, std::string_view field, std::string_view lineEnd = "\n") {
    std::string text(ref);
    text.append(1, '\0').append(field).append(1, '\0').append(lineEnd);
    return text;
}

struct RefCase {
    std::string what;
    std::string listing;
    Names listed;
    Names gone;
};

TEST(GoneByRefs, KeepsTheListedBranchesThatGitCallsGone) {
    const std::vector<RefCase> cases = {
        {"upstream gone", record("refs/heads/gone", "[gone]"), {"gone"}, {"gone"}},
        {"upstream level or none configured", record("refs/heads/level", ""), {"level"}, {}},
        {"ahead, behind, both",
         record("refs/heads/a", "[ahead 1]") + record("refs/heads/b", "[behind 2]") +
             record("refs/heads/c", "[ahead 1, behind 2]"),
         {"a", "b", "c"}, {}},
        {"gone only without brackets", record("refs/heads/bare", "gone"), {"bare"}, {}},
        {"listed but not in the refs", record("refs/heads/other", "[gone]"), {"missing"}, {}},
        {"a ref below the listed branch", record("refs/heads/a/b", "[gone]"), {"a"}, {}},
        // Past "refs/tags/" one more character leaves "gone": only the whole
        // branch prefix makes a branch.
        {"a tag is no branch", record("refs/tags/xgone", "[gone]"), {"gone"}, {}},
        {"carriage-return line ends",
         record("refs/heads/gone", "[gone]", "\r\n") + record("refs/heads/live", "", "\r\n"), {"gone", "live"},
         {"gone"}},
        {"the listed order is kept", record("refs/heads/a", "[gone]") + record("refs/heads/b", "[gone]"),
         {"b", "a"}, {"b", "a"}},
        {"a record without its second field", "refs/heads/cut\0[gone]\n"s, {"cut"}, {}},
        {"a record without its line end", record("refs/heads/a", "[gone]", "") + record("refs/heads/b", "[gone]"),
         {"a", "b"}, {}},
        {"a field holding a line feed", record("refs/heads/a", "[gone]\n"), {"a"}, {}},
        {"nothing after a broken record is believed",
         "refs/heads/a\0x\0junk\n"s + record("refs/heads/b", "[gone]"), {"b"}, {}},
        {"an empty listing", "", {"gone"}, {}},
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(goneByRefs(c.listed, c.listing), c.gone);
    }
}

struct CoverCase {
    std::string what;
    std::string config;
    Names listed;
    Names prefixes;
};

// One setting as `git config -z --list` writes it.
std::string setting(std::string_view key, std::string_view value) {
    return std::string(key) + '\n' + std::string(value) + '\0';
}

// The upstream setting of a branch.
std::string upstreamOf(std::string_view branch) {
    return setting("branch." + std::string(branch) + ".merge", "refs/heads/x");
}

TEST(CoveringPrefixes, CoverTheListedBranchesWithTheShortestFoldersThatHoldNoOtherUpstream) {
    const std::string pastBranches = upstreamOf("old/a") + setting("branch.old/a.remote", "origin") + upstreamOf("old/b");
    const std::vector<CoverCase> cases = {
        {"no other branch has an upstream: one prefix for all",
         pastBranches + setting("core.bare", "false") + setting("branch.main.remote", "origin"), {"old/a", "old/b"},
         {""}},
        {"a live branch elsewhere: the folder", pastBranches + upstreamOf("main"), {"old/a", "old/b"}, {"old"}},
        {"a live branch in the folder: each name", pastBranches + upstreamOf("old/c"), {"old/a", "old/b"},
         {"old/a", "old/b"}},
        {"a live branch named like the folder", pastBranches + upstreamOf("old"), {"old/a", "old/b"},
         {"old/a", "old/b"}},
        {"a live branch whose name only begins like the folder", pastBranches + upstreamOf("old-x"),
         {"old/a", "old/b"}, {"old"}},
        {"the outermost folder that is clean", upstreamOf("t/x/a") + upstreamOf("t/y") + upstreamOf("t/x/b"),
         {"t/x/a", "t/x/b"}, {"t/x"}},
        {"top-level names beside a live one", upstreamOf("a") + upstreamOf("b") + upstreamOf("c"), {"a", "c"},
         {"a", "c"}},
        {"a live branch inside a listed one's folder", upstreamOf("x") + upstreamOf("x/y"), {"x"}, {"x"}},
        {"a name with dots", upstreamOf("v1.2"), {"v1.2/a", "v1/b"}, {"v1.2/a", "v1"}},
        {"an upstream value holding a line feed", setting("branch.live.merge", "x\nbranch.old.merge"), {"old/a"},
         {"old"}},
        {"settings that only look like upstreams",
         upstreamOf("live") + setting("branch.merge", "m") + setting("xbranch.old.merge", "m") +
             setting("branch.old.mergeoptions", "m") + setting("branch.old.merge.z", "m"),
         {"old/a"}, {"old"}},
        {"a setting without a value", upstreamOf("live") + "branch.old.merge"s + '\0', {"old/a"}, {"old/a"}},
        {"a listed name no branch has", upstreamOf("live"), {"ghost/a"}, {"ghost"}},
        {"an empty listing", "", {"old/a", "b"}, {""}},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(coveringPrefixes(c.listed, c.config), c.prefixes);
    }
}

TEST(RefPatternBatches, FitsEachBatchInTheBudgetAndKeepsTheOrder) {
    // Each pattern "refs/heads/bN" costs its 13 bytes and one more.
    const Names names = {"b1", "b2", "b3", "b4", "b5"};
    const std::vector<Names> expected = {
        {"refs/heads/b1", "refs/heads/b2"}, {"refs/heads/b3", "refs/heads/b4"}, {"refs/heads/b5"}};
    EXPECT_EQ(refPatternBatches(names, 28), expected);
    EXPECT_EQ(refPatternBatches(names, 27).size(), names.size());
}

TEST(RefPatternBatches, GivesAnOversizedNameABatchOfItsOwn) {
    const std::string longName(100, 'x');
    const std::vector<Names> expected = {{"refs/heads/a"}, {"refs/heads/" + longName}, {"refs/heads/b"}};
    EXPECT_EQ(refPatternBatches({"a", longName, "b"}, 30), expected);
}

TEST(RefPatternBatches, MakesTheEmptyPrefixThePatternOfEveryBranch) {
    EXPECT_EQ(refPatternBatches({""}, 100), std::vector<Names>{{"refs/heads/"}});
    EXPECT_TRUE(refPatternBatches({}, 100).empty());
}

}  // namespace
