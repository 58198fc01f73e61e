#include "ref_listing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

// One record as Git writes it in the listing's format.
std::string record(std::string_view ref, std::string_view upstream, std::string_view lineEnd = "\n") {
    std::string text(ref);
    text.append(1, '\0').append(upstream).append(1, '\0').append(lineEnd);
    return text;
}

struct RefCase {
    std::string what;
    std::string listing;
    Names listed;
    Names gone;
};

TEST(GoneByRefs, KeepsTheListedBranchesWhoseConfiguredUpstreamNamesNoRef) {
    const std::string live = record("refs/remotes/origin/live", "");
    const std::vector<RefCase> cases = {
        {"upstream deleted", record("refs/heads/gone", "refs/remotes/origin/gone"), {"gone"}, {"gone"}},
        {"upstream alive", record("refs/heads/live", "refs/remotes/origin/live") + live, {"live"}, {}},
        {"upstream listed before its branch", live + record("refs/heads/live", "refs/remotes/origin/live"),
         {"live"}, {}},
        {"no upstream configured", record("refs/heads/never-pushed", ""), {"never-pushed"}, {}},
        {"upstream a deleted local branch", record("refs/heads/local", "refs/heads/deleted"), {"local"}, {"local"}},
        {"upstream a local branch", record("refs/heads/to-main", "refs/heads/main") + record("refs/heads/main", ""),
         {"to-main"}, {}},
        {"listed but not in the refs", record("refs/heads/other", "refs/remotes/origin/other"), {"missing"}, {}},
        {"a tag is no branch", record("refs/tags/gone", "refs/remotes/origin/gone"), {"gone"}, {}},
        {"carriage-return line ends",
         record("refs/heads/gone", "refs/remotes/origin/gone", "\r\n") +
             record("refs/heads/live", "refs/remotes/origin/live", "\r\n") +
             record("refs/remotes/origin/live", "", "\r\n"),
         {"gone", "live"}, {"gone"}},
        {"the listed order is kept",
         record("refs/heads/a", "refs/remotes/origin/a") + record("refs/heads/b", "refs/remotes/origin/b"),
         {"b", "a"}, {"b", "a"}},
        {"an upstream holding a line feed forges no record",
         record("refs/heads/zzz", "refs/heads/x\nrefs/heads/wip refs/remotes/origin/wip") +
             record("refs/heads/wip", ""),
         {"wip", "zzz"}, {"zzz"}},
        {"a record without its second field", "refs/heads/cut\0refs/remotes/origin/cut\n"s,
         {"cut"}, {}},
        {"a record without its line end",
         record("refs/heads/a", "refs/remotes/origin/a", "") + record("refs/heads/b", "refs/remotes/origin/b"),
         {"a", "b"}, {}},
        {"nothing after a broken record is believed",
         "refs/heads/a\0x\0junk\n"s + record("refs/heads/b", "refs/remotes/origin/b"), {"b"}, {}},
        {"an empty listing", "", {"gone"}, {}},
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(goneByRefs(c.listed, c.listing), c.gone);
    }
}

TEST(GoneByRefs, ABrokenRecordStillNamesARefThatExists) {
    // The upstream's record lost its line end; the branch that tracks it
    // must not be taken as gone for that.
    const std::string listing =
        record("refs/heads/live", "refs/remotes/origin/live") + "refs/remotes/origin/live\0\0"s;
    EXPECT_EQ(goneByRefs({"live"}, listing), Names{});
}

}  // namespace
