/*
 * Checks which branches an unfinished rebase or bisect holds, and which work trees have a head
 * outside the local branches. The first two tests write Git's state files into a scratch folder
 * and pass the Git folders to look in; the last passes the text of a work tree listing. Claims are
 * worded as sorted lines, so their order is not tested.
 */
#include "work_trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Writes `text` into the file `relative` of the scratch folder.
void put(const ScratchFolder& folder, const std::string& relative, const std::string& text) {
    const fs::path file = folder.root() / relative;
    fs::create_directories(file.parent_path());
    // Binary mode keeps \n a single byte on Windows. The stream is a temporary, so the file is
    // closed before the code under test reads it.
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> described(std::vector<WorkTreeClaim> claims) {
    std::vector<std::string> texts;
    for (const WorkTreeClaim& claim : claims) {
        texts.push_back(claim.ref + " @ " + claim.worktree + (claim.here ? " (here)" : ""));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(BranchesInProgress, ReadsEachWorkTreesRebaseAndBisectAsGitDoes) {
    const ScratchFolder folder;
    // Paths are compared as text, so the root needs its links resolved and its slashes forward.
    const std::string root = fs::canonical(folder.root()).generic_string();
    // The main work tree: a rebase of rb, a bisect begun on main.
    put(folder, ".git/rebase-merge/head-name", "refs/heads/rb\n");
    put(folder, ".git/BISECT_LOG", "");
    // The file holds a short name; the claim is expected to give it in full, as refs/heads/main.
    put(folder, ".git/BISECT_START", "main\n");
    // Linked ones: a rebase (this one), `git am`, a bisect begun detached,
    // a rebase of a detached HEAD, one folder named relative to its own.
    put(folder, ".git/worktrees/one/gitdir", root + "/one/.git\n");
    put(folder, ".git/worktrees/one/rebase-apply/head-name", "refs/heads/x\n");
    put(folder, ".git/worktrees/am/gitdir", root + "/am/.git\n");
    // This file marks the state as that of `git am`, so the head-name beside it must yield no
    // claim.
    put(folder, ".git/worktrees/am/rebase-apply/applying", "");
    put(folder, ".git/worktrees/am/rebase-apply/head-name", "refs/heads/am\n");
    put(folder, ".git/worktrees/detached/gitdir", root + "/detached/.git\n");
    put(folder, ".git/worktrees/detached/BISECT_LOG", "");
    put(folder, ".git/worktrees/detached/BISECT_START", std::string(40, 'a') + "\n");
    put(folder, ".git/worktrees/detached/rebase-merge/head-name", "detached HEAD\n");
    // Three steps up from .git/worktrees/relative is the root, which gives root/far once the
    // closing /.git is dropped.
    put(folder, ".git/worktrees/relative/gitdir", "../../../far/.git\n");
    put(folder, ".git/worktrees/relative/rebase-merge/head-name", "refs/heads/far\n");
    // A bisect that Git ended: no log.
    put(folder, ".git/worktrees/ended/gitdir", root + "/ended/.git\n");
    put(folder, ".git/worktrees/ended/BISECT_START", "ended\n");
    // The first path is the current work tree's own Git folder, which earns one its "(here)"; the
    // second is the folder shared by all of them.
    EXPECT_EQ(described(branchesInProgress({".git/worktrees/one", ".git"})),
              (std::vector<std::string>{"refs/heads/far @ " + root + "/far",
                                        "refs/heads/main @ " + root, "refs/heads/rb @ " + root,
                                        "refs/heads/x @ " + root + "/one (here)"}));
    EXPECT_TRUE(hasLinkedWorkTrees({".git", ".git"}));
}

TEST(BranchesInProgress, FindsNothingWithoutStateOrFolders) {
    const ScratchFolder folder;
    put(folder, ".git/HEAD", "ref: refs/heads/main\n");
    EXPECT_TRUE(branchesInProgress({".git", ".git"}).empty());
    EXPECT_FALSE(hasLinkedWorkTrees({".git", ".git"}));
    // Git named no folders (a stand-in that only answers "true").
    put(folder, ".git/rebase-merge/head-name", "refs/heads/rb\n");
    EXPECT_TRUE(branchesInProgress({}).empty());
    EXPECT_FALSE(hasLinkedWorkTrees({}));
}

TEST(HeadsOutsideBranches, NamesEachHeadThatLeadsOutsideTheLocalBranches) {
    const std::string porcelain =
        "worktree /w/main\nHEAD 1111\nbranch refs/heads/main\n\n"
        "worktree /w/remote\nHEAD 1111\nbranch refs/remotes/origin/main\n\n"
        "worktree /w/tag\r\nHEAD 1111\r\nbranch refs/tags/v1\r\n\r\n"
        "worktree /w/detached\nHEAD 1111\ndetached\n\n"
        "worktree /w/bare\nbare\n\n";
    // Detached and bare entries have no branch line and main is a local branch, so two remain. The
    // tag's lines end in \r\n, and the \r must not reach the path or the ref.
    EXPECT_EQ(described(headsOutsideBranches(porcelain)),
              (std::vector<std::string>{"refs/remotes/origin/main @ /w/remote", "refs/tags/v1 @ /w/tag"}));
    EXPECT_TRUE(headsOutsideBranches("").empty());
}

}  // namespace
