"""No branch that a work tree stands on is deleted, whichever work tree it
is and however its HEAD reaches the branch: itself, or through symbolic refs
("aliases") that Git neither marks nor refuses to delete."""

import subprocess
from pathlib import Path

from repository import (CHECKED_OUT, CONFIRM, GONE, SandboxTest, by_bytes, final_list, listing, run_changing,
                        set_upstreams, transcript)


class WorkTreeTest(SandboxTest):
    def linked_work_tree(self, branch: str) -> Path:
        """A second work tree of the clone with `branch` checked out, as
        `git worktree add` makes it; gives its folder as Git names it."""
        folder = self.box.root / f"tree-{branch}"
        self.box.git("worktree", "add", "--quiet", str(folder), branch)
        return Path(self.where_checked_out(folder))

    def where_checked_out(self, folder: Path) -> str:
        """The folder of the work tree in `folder`, as Git lists it."""
        for line in self.box.git("worktree", "list", "--porcelain").splitlines():
            if line.startswith("worktree ") and Path(line[len("worktree "):]).resolve() == folder.resolve():
                return line[len("worktree "):]
        raise AssertionError(f"no work tree in {folder}")

    def head_of(self, folder: Path) -> str:
        return self.box.git("symbolic-ref", "HEAD", cwd=folder)


class CheckedOutElsewhere(WorkTreeTest):
    def test_another_work_trees_branch_and_its_aliases_are_not_listed(self):
        # tree-merged-a stands on merged-a through the alias "way-a"; its
        # other aliases lead there too. tree-merged-b stands on merged-b
        # itself, which Git marks in its listing.
        self.box.add_alias("way-a", "merged-a")
        self.box.add_alias("beside-a", "merged-a")
        self.box.add_alias("to-beside-a", "beside-a")
        tree_a = self.linked_work_tree("way-a")
        tree_b = self.linked_work_tree("merged-b")
        shown = [name for name in GONE if name not in ("merged-a", "merged-b")]
        self.assertRun(self.box.run("--show"), listing(shown))
        chosen = [name for name in shown if name != CHECKED_OUT]
        git_said = self.box.deleted(chosen)
        self.assertRun(self.box.run("--all", "--force", stdin=b"y\n"),
                       transcript(shown, asked=False, chosen=chosen, git_said=git_said))
        self.assertEqual(self.head_of(tree_a), "refs/heads/merged-a\n")
        self.assertEqual((self.box.work / ".git" / "worktrees" / tree_a.name / "HEAD").read_text(),
                         "ref: refs/heads/way-a\n")
        self.assertEqual(self.head_of(tree_b), "refs/heads/merged-b\n")
        self.assertEqual(self.box.branches(),
                         ["beside-a", "current-gone", "live", "local-only", "main", "merged-a", "merged-b",
                          "to-beside-a", "way-a"])

    def test_this_work_trees_branch_keeps_its_mark_when_another_stands_on_it_too(self):
        # Git lets a second work tree check out the same branch when told.
        self.box.git("worktree", "add", "--quiet", "--force", str(self.box.root / "twin"), CHECKED_OUT)
        self.box.add_alias("alias", CHECKED_OUT)
        gone = by_bytes(GONE + ["alias"])
        self.assertRun(self.box.run("--show"),
                       listing(gone).replace("alias\n", "alias  (current branch, skipped)\n"))

    def test_a_branch_checked_out_while_the_confirmation_waits_is_named_and_kept(self):
        # In this work tree through an alias, which Git would delete, and
        # in a new one directly, which Git would refuse; both are named.
        self.box.add_alias("way-b", "merged-b")
        gone = by_bytes(GONE + ["way-b"])
        chosen = [name for name in gone if name != CHECKED_OUT]
        tree = self.box.root / "tree-new"

        def change():
            self.box.git("checkout", "--quiet", "way-b")
            self.box.git("worktree", "add", "--quiet", str(tree), "merged-a")

        deleted = ["Upper", "unmerged"]
        git_said = self.box.deleted(deleted)
        run, _ = run_changing(self.box, ("--all", "--force"), b"", change)
        here = self.where_checked_out(self.box.work)
        there = self.where_checked_out(tree)
        self.assertRun(run, transcript(gone, asked=False, chosen=chosen, git_said=git_said,
                                       refused=["merged-a", "merged-b", "way-b"], tip=False),
                       f"Not deleted: merged-a is checked out at {there}.\n"
                       f"Not deleted: merged-b is checked out at {here}.\n"
                       f"Not deleted: way-b leads to merged-b, which is checked out at {here}.\n")
        self.assertEqual(self.head_of(self.box.work), "refs/heads/merged-b\n")
        self.assertEqual(self.box.branches(),
                         ["current-gone", "live", "local-only", "main", "merged-a", "merged-b", "way-b"])


    def test_a_work_tree_folder_that_could_break_the_line_is_quoted(self):
        tree = self.box.root / "new\nline\tand tab"
        git_said = self.box.deleted(["merged-b"])
        run, _ = run_changing(self.box, (), b"3,4\n",
                              lambda: self.box.git("worktree", "add", "--quiet", str(tree), "merged-a"))
        quoted = '"' + str(tree.resolve()).replace("\n", "\\n").replace("\t", "\\t") + '"'
        self.assertRun(run, transcript(chosen=["merged-a", "merged-b"], git_said=git_said, refused=["merged-a"],
                                       tip=False),
                       f"Not deleted: merged-a is checked out at {quoted}.\n")


class RebasingOrBisecting(WorkTreeTest):
    """A branch that a work tree is rebasing or bisecting, its HEAD detached
    meanwhile, is one Git counts as checked out there."""

    def gone_branch_with_history(self) -> None:
        """Gone branch "rb", three commits of its own past HEAD, and its
        alias "al", gone too."""
        tree = self.box.git("rev-parse", "HEAD^{tree}").strip()
        commit = self.box.git("rev-parse", "HEAD").strip()
        for number in range(3):
            commit = self.box.git("commit-tree", tree, "-p", commit, "-m", f"rb {number}").strip()
        self.box.add_gone_branch("rb")
        self.box.git("update-ref", "refs/heads/rb", commit)
        self.box.add_alias("al", "rb")

    def stop_inside(self, how: str, folder: Path) -> None:
        """Starts a rebase or a bisect of rb in the work tree `folder`, which
        stands on rb, and leaves it unfinished."""
        if how == "rebase":
            # The first step runs `false`, which stops the rebase there.
            self.assertFalse(self.box.git_succeeds("rebase", "--exec", "false", "HEAD~1", cwd=folder))
        else:
            self.box.git("bisect", "start", "rb", "rb~2", cwd=folder)
        self.assertFalse(self.box.git_succeeds("symbolic-ref", "--quiet", "HEAD", cwd=folder))

    def test_in_another_work_tree_the_branch_and_its_alias_are_not_listed_nor_deleted(self):
        for how in ("rebase", "bisect"):
            with self.subTest(how):
                self.box = self.fresh_box()
                self.gone_branch_with_history()
                self.stop_inside(how, self.linked_work_tree("rb"))
                self.assertRun(self.box.run("--show"), listing(GONE))
                chosen = [name for name in GONE if name != CHECKED_OUT]
                git_said = self.box.deleted(chosen)
                self.assertRun(self.box.run("--all", "--force", stdin=b"y\n"),
                               transcript(asked=False, chosen=chosen, git_said=git_said))
                self.assertEqual(self.box.git("symbolic-ref", "refs/heads/al"), "refs/heads/rb\n")
                self.assertIn("rb", self.box.branches())

    def test_in_this_work_tree_the_branch_and_its_alias_are_marked_and_kept(self):
        for how in ("rebase", "bisect"):
            with self.subTest(how):
                self.box = self.fresh_box()
                self.gone_branch_with_history()
                self.box.git("checkout", "--quiet", "rb")
                self.stop_inside(how, self.box.work)
                gone = by_bytes([*GONE, "al", "rb"])
                marked = listing(gone, current="").replace(" al\n", " al  (current branch, skipped)\n").replace(
                    " rb\n", " rb  (current branch, skipped)\n")
                self.assertRun(self.box.run("--show"), marked)
                chosen = [name for name in gone if name not in ("al", "rb")]
                git_said = self.box.deleted(chosen)
                run = self.box.run("--all", "--force", stdin=b"y\n")
                self.assertEqual(run.output, marked + final_list(chosen) + CONFIRM + "\nDeleting branches...\n" +
                                 git_said + "Done.\n")
                self.assertEqual((run.error, run.status), ("", 0))
                self.assertEqual(self.box.git("symbolic-ref", "refs/heads/al"), "refs/heads/rb\n")


    def test_a_rebase_begun_while_the_confirmation_waits_keeps_the_branch_and_its_alias(self):
        self.gone_branch_with_history()
        gone = by_bytes([*GONE, "al", "rb"])
        chosen = [name for name in gone if name != CHECKED_OUT]
        folder = self.box.root / "tree-rb"

        def change():
            self.box.git("worktree", "add", "--quiet", str(folder), "rb")
            self.stop_inside("rebase", folder)

        git_said = self.box.deleted([name for name in chosen if name not in ("al", "rb")])
        run, _ = run_changing(self.box, ("--all", "--force"), b"", change)
        there = self.where_checked_out(folder)
        self.assertRun(run, transcript(gone, asked=False, chosen=chosen, git_said=git_said, refused=["al", "rb"],
                                       tip=False),
                       f"Not deleted: al leads to rb, which is checked out at {there}.\n"
                       f"Not deleted: rb is checked out at {there}.\n")


class HeadsThroughAliases(WorkTreeTest):
    def test_an_alias_a_linked_work_tree_stands_on_is_kept_wherever_it_leads(self):
        # Git marks no work tree on a remote-tracking branch or a tag, nor on
        # the alias a HEAD passes through.
        self.box.git("tag", "v1")
        for alias, target in [("to-remote", "refs/remotes/origin/main"), ("to-tag", "refs/tags/v1")]:
            self.box.add_gone_branch(alias)
            self.box.git("symbolic-ref", f"refs/heads/{alias}", target)
            folder = self.box.root / f"tree-{alias}"
            self.box.git("worktree", "add", "--quiet", "--detach", str(folder))
            self.box.git("symbolic-ref", "HEAD", f"refs/heads/{alias}", cwd=folder)
        self.assertRun(self.box.run("--show"), listing(GONE))
        chosen = [name for name in GONE if name != CHECKED_OUT]
        git_said = self.box.deleted(chosen)
        self.assertRun(self.box.run("--all", "--force", stdin=b"y\n"),
                       transcript(asked=False, chosen=chosen, git_said=git_said))
        for alias in ("to-remote", "to-tag"):
            self.assertTrue(self.box.git_succeeds("rev-parse", "--verify", "--quiet", "HEAD",
                                                  cwd=self.box.root / f"tree-{alias}"))
            self.assertIn(alias, self.box.branches())


class LeftBehind(WorkTreeTest):
    def test_a_chosen_alias_left_leading_nowhere_is_named_as_not_deleted(self):
        # Git fails to delete the alias (a stand-in that refuses it, as a
        # lock would) and then deletes the branch it leads to: the alias
        # stays, a symbolic ref to nothing, which Git's listing skips.
        self.box.add_gone_branch("zulu-target")
        self.box.add_alias("alias", "zulu-target")
        gone = by_bytes(GONE + ["alias", "zulu-target"])
        chosen = [name for name in gone if name != CHECKED_OUT]
        environment = self.box.wrapped_git('"branch -D -- alias"', 'echo "error: refused by the test" >&2; exit 1')
        git_said = self.box.deleted([name for name in chosen if name != "alias"])
        run = self.box.run("--all", "--force", stdin=b"y\n", environment=environment)
        self.assertEqual(self.box.git("symbolic-ref", "refs/heads/alias"), "refs/heads/zulu-target\n")
        self.assertFalse(self.box.git_succeeds("rev-parse", "--verify", "--quiet", "refs/heads/zulu-target"))
        # What this Git says of the alias that leads nowhere, when the
        # report lists the branches (from 2.39 on, nothing).
        listing_said = self.box.git_said("for-each-ref", "--format=%(refname)")
        self.assertRun(run, transcript(gone, asked=False, chosen=chosen, git_said=git_said, refused=["alias"]),
                       "error: refused by the test\n" + listing_said)


class BranchNamedHead(WorkTreeTest):
    def test_a_branch_named_head_is_never_listed(self):
        # Git refuses to make one today; older repositories have them. Git
        # reads the checked-out branch's upstream in its place, which is
        # gone here, though its own, origin/live, exists.
        commit = self.box.git("rev-parse", "HEAD").strip()
        (self.box.work / ".git" / "refs" / "heads" / "HEAD").write_text(commit + "\n")
        set_upstreams(self.box.work, [("HEAD", "origin", "refs/heads/live")])
        self.assertIn("HEAD", self.box.branches())
        listed = subprocess.run(["git", "branch", "-vv"], cwd=self.box.work, env=self.box.environment,
                                capture_output=True, text=True, check=True)
        self.assertRegex(listed.stdout, r"(?m)^  HEAD +[0-9a-f]+ \[origin/current-gone: gone\]")
        chosen = [name for name in GONE if name != CHECKED_OUT]
        git_said = self.box.deleted(chosen)
        run = self.box.run("--all", "--force", stdin=b"y\n")
        self.assertEqual((run.output, run.status), (transcript(asked=False, chosen=chosen, git_said=git_said), 0))
        # Git itself warns that the name is ambiguous, as often as it reads it.
        self.assertEqual(set(run.error.splitlines()) - {"warning: refname 'HEAD' is ambiguous."}, set())
        self.assertIn("HEAD", self.box.branches())
