"""The command line, the work-tree check, the fetch and the numbered list."""

import os
import stat
import subprocess
import unittest
from pathlib import Path

from repository import CHECKED_OUT, GONE, SandboxTest, Session, by_bytes, info_step_five, listing, program

USAGE = (
    "Usage: twigsweep [--show] [--all] [--force]\n"
    "  --show   only displays gone branches\n"
    "  --info   displays the manual Git commands for the same workflow\n"
    "  --all    deletes all gone branches without prompting for selection, but still asks for confirmation\n"
    "  --force  uses git branch -D instead of -d\n")

MANUAL = (
    "Manual Git commands for the same workflow:\n\n"
    "1) Update remote branches and remove stale references:\n"
    "   git fetch --prune\n\n"
    "2) Show gone branches:\n"
    "   git branch -vv\n"
    "   (Branches marked with '[origin/xyz: gone]' are orphaned local branches)\n\n"
    "3) Delete a single branch (safe, only if it has been merged):\n"
    "   git branch -d <branch-name>\n\n"
    "4) Force deletion (even if it has not been merged):\n"
    "   git branch -D <branch-name>\n\n"
    "5) Automatically delete all gone branches:\n"
    "   git for-each-ref --format='%(if:equals=[gone])%(upstream:track)%(then)%(refname:lstrip=2)%(end)' refs/heads"
    " | xargs -r git branch -D\n\n")

NOT_A_REPOSITORY = "Error: This is not a Git repository (or you are not inside the working tree).\n"


class Options(SandboxTest):
    def setUp(self):
        super().setUp()
        # Runs of this class must not start Git where they end before the
        # report; a stand-in Git placed first on the search path tells.
        self.marker = self.box.root / "git-ran"
        bin_folder = self.box.root / "bin"
        bin_folder.mkdir()
        fake = bin_folder / "git"
        fake.write_text(f"#!/bin/sh\n: > '{self.marker}'\nexit 1\n")
        fake.chmod(stat.S_IRWXU)
        self.environment = dict(self.box.environment, PATH=f"{bin_folder}:{os.environ['PATH']}")

    def run_options(self, *arguments):
        run = self.box.run(*arguments, cwd=self.box.root, environment=self.environment)
        self.assertFalse(self.marker.exists(), "Git ran")
        return run

    def test_help_and_info_and_unknown_arguments_decide_in_order(self):
        cases = [
            (["-h"], USAGE, "", 0),
            (["--help"], USAGE, "", 0),
            (["--show", "--force", "--help", "--bad"], USAGE, "", 0),
            (["--info"], MANUAL, "", 0),
            (["--force", "--info", "--all", "--show", "--info"], MANUAL, "", 0),
            (["--info", "-h"], USAGE, "", 0),
            (["--help", "--info"], USAGE, "", 0),
            (["--info", "--bad"], "", "Unkown Argument: --bad\n", 2),
            (["--bad", "--info"], "", "Unkown Argument: --bad\n", 2),
            (["--bad", "--help"], "", "Unkown Argument: --bad\n", 2),
            (["--help", "--bad"], USAGE, "", 0),
            (["--first", "--second"], "", "Unkown Argument: --first\n", 2),
        ]
        for arguments, output, error, status in cases:
            with self.subTest(arguments=arguments):
                self.assertRun(self.run_options(*arguments), output, error, status)

    def test_only_the_exact_option_words_are_recognised(self):
        for argument in ["--SHOW", "--Show", "--show=1", "-s", "-a", "show", "", "--", "-", "-H", "--héllo",
                         " --show", "--show ", "-help"]:
            with self.subTest(argument=argument):
                self.assertRun(self.run_options(argument), "", f"Unkown Argument: {argument}\n", 2)


class WorkTreeCheck(SandboxTest):
    def test_outside_a_work_tree_nothing_else_runs(self):
        for folder in [self.box.root, self.box.remote, self.box.work / ".git"]:
            with self.subTest(folder=folder.name):
                self.assertRun(self.box.run(cwd=folder), "", NOT_A_REPOSITORY, 1)

    def test_without_git_on_the_search_path_git_is_named_missing(self):
        missing = 'Git could not be found or started: executable file "git" not found in the executable search path\n'
        without_path = {key: value for key, value in self.box.environment.items() if key != "PATH"}
        for environment in [dict(self.box.environment, PATH=str(self.box.root / "nothing")), without_path]:
            with self.subTest(path=environment.get("PATH")):
                self.assertRun(self.box.run("--show", environment=environment), "", missing, 1)

    def test_a_git_planted_in_the_repository_is_never_started(self):
        marker = self.box.root / "planted-ran"
        planted = self.box.work / "git"
        planted.write_text(f"#!/bin/sh\n: > '{marker}'\necho true\n")
        planted.chmod(stat.S_IRWXU)
        for path in [f".:{os.environ['PATH']}", f":{os.environ['PATH']}"]:
            with self.subTest(path=path):
                environment = dict(self.box.environment, PATH=path)
                self.assertRun(self.box.run("--show", environment=environment), "",
                               'Git could not be found or started: executable file "git" found first through the '
                               'relative search path entry for ./git, which is never started, so the search '
                               'stops there\n', 1)
                self.assertFalse(marker.exists())

    def test_the_answer_is_read_from_gits_output_and_its_complaints_only_explain_a_refusal(self):
        cases = [
            # (what a Git in front of the real one does, what the user sees, status)
            ('"$GIT" "$@"; echo "trace: after the answer" >&2; exit 0', listing(), "", 0),
            ("echo true >&2; exit 0", "", NOT_A_REPOSITORY, 1),
            ("echo true; exit 1", "", NOT_A_REPOSITORY, 1),
            ("echo 'fatal: bad object HEAD' >&2; exit 128", "",
             "fatal: bad object HEAD\nCould not tell whether this is a Git work tree: "
             "git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: exit status 128\n", 1),
        ]
        for action, output, error, status in cases:
            with self.subTest(action=action):
                environment = self.box.wrapped_git('*"rev-parse --git-dir --git-common-dir --is-inside-work-tree"', action)
                self.assertRun(self.box.run("--show", environment=environment), output, error, status)

    def test_a_linked_work_tree_whose_repository_moved_shows_where_git_looked(self):
        linked = self.box.root / "linked"
        self.box.git("worktree", "add", "--quiet", str(linked), "live")
        self.box.work.rename(self.box.root / "moved")
        refused = subprocess.run(["git", "rev-parse", "--is-inside-work-tree"], cwd=linked,
                                 env=dict(self.box.environment, LC_ALL="C"), capture_output=True, text=True,
                                 check=False)
        self.assertIn("fatal: not a git repository", refused.stderr)
        self.assertNotIn("(or any of the parent directories)", refused.stderr)
        self.assertRun(self.box.run("--show", cwd=linked), "",
                       refused.stderr + "Could not tell whether this is a Git work tree: git rev-parse --git-dir "
                                        f"--git-common-dir --is-inside-work-tree failed: exit status {refused.returncode}\n",
                       1)

    def test_runs_from_a_subfolder_of_the_work_tree(self):
        sub = self.box.work / "deep" / "er"
        sub.mkdir(parents=True)
        self.assertRun(self.box.run("--show", cwd=sub), listing())


class Report(SandboxTest):
    def test_lists_gone_branches_and_marks_the_checked_out_one(self):
        self.assertRun(self.box.run("--show"), listing())

    def test_show_ignores_all_and_force(self):
        self.assertRun(self.box.run("--force", "--show", "--all"), listing())
        self.assertEqual(len(self.box.branches()), 8)

    def test_reports_when_nothing_is_gone(self):
        for name in GONE:
            self.box.git("branch", "--unset-upstream", name)
        self.assertRun(self.box.run("--show"), "Git fetch with prune...\nNo gone branches found.\n")
        self.assertRun(self.box.run(), "Git fetch with prune...\nNo gone branches found.\n")

    def test_fetch_prunes_and_its_output_passes_through(self):
        self.box.git("branch", "--quiet", "-D", "live", cwd=self.box.remote)
        run = self.box.run("--show")
        self.assertEqual(run.output, listing(["Upper", "current-gone", "live", "merged-a", "merged-b", "unmerged"]))
        self.assertEqual(run.error, f"From {self.box.remote.with_suffix('')}\n - [deleted]         (none)     -> origin/live\n")
        self.assertEqual(run.status, 0)

    def test_a_failed_fetch_ends_the_run(self):
        self.box.git("remote", "set-url", "origin", str(self.box.root / "vanished.git"))
        expected = subprocess.run(["git", "fetch", "--prune"], cwd=self.box.work, env=self.box.environment,
                                  capture_output=True, text=True, check=False)
        self.assertEqual(expected.returncode, 128)
        self.assertRun(self.box.run("--show"), "Git fetch with prune...\n",
                       expected.stderr + "Fetch failed: exit status 128\n", 1)

    def test_a_failed_branch_listing_ends_the_run(self):
        environment = self.box.failing_git('*"branch -vv"', "fatal: listing broke")
        self.assertRun(self.box.run("--show", environment=environment), "Git fetch with prune...\n",
                       "fatal: listing broke\nFailed to run git branch -vv: git branch -vv failed: exit status 3\n", 1)

    def test_a_detached_head_marks_nothing(self):
        self.box.git("checkout", "--quiet", "--detach")
        self.assertRun(self.box.run("--show"), listing(current=None))

    def test_a_git_that_cannot_tell_the_checked_out_branch_ends_the_run_before_the_list(self):
        # Without it the list would offer the checked-out branch, unmarked.
        environment = self.box.failing_git('*"symbolic-ref --quiet HEAD"', "fatal: HEAD broke")
        self.assertRun(self.box.run("--all", "--force", stdin=b"y\n", environment=environment),
                       "Git fetch with prune...\n", "fatal: HEAD broke\nCould not tell which branch is checked out: "
                       "git symbolic-ref --quiet HEAD failed: exit status 3\n", 1)
        self.assertEqual(len(self.box.branches()), 8)

    def test_numbers_stay_aligned_past_nine(self):
        names = [f"topic-{n:02d}" for n in range(11)]
        for name in names:
            self.box.add_gone_branch(name)
        gone = sorted(GONE + names)
        run = self.box.run("--show")
        self.assertRun(run, listing(gone))
        self.assertIn("   9) topic-04\n  10) topic-05\n", run.output)

    def test_names_sort_by_bytes(self):
        for name in ["zebra", "Zebra", "_under", "älter", "a.b", "a-b"]:
            self.box.add_gone_branch(name)
        run = self.box.run("--show")
        self.assertRun(run, listing(["Upper", "Zebra", "_under", "a-b", "a.b", "current-gone", "merged-a",
                                     "merged-b", "unmerged", "zebra", "älter"]))

    def test_reads_the_listing_whatever_the_users_language_and_colours(self):
        self.box.git("config", "color.ui", "always")
        self.box.git("config", "color.branch", "always")
        self.box.git("branch", "--quiet", "-D", "live", cwd=self.box.remote)
        # As a user with LANGUAGE=de sets it up; a C program reads the first
        # LC_ALL of its environment, so the program's own must be the only one.
        german = dict(self.box.environment, LC_ALL="C.UTF-8", LANG="C.UTF-8", LANGUAGE="de")
        # The user's own listing is translated and coloured ...
        translated = subprocess.run(["git", "branch", "-vv"], cwd=self.box.work, env=german,
                                    capture_output=True, text=True, check=True).stdout
        if "entfernt]" not in translated:
            self.skipTest("needs Git's German translation (Debian installs it with git), which is missing here")
        self.assertIn("\x1b[", translated)
        # ... but the program still finds every gone branch, and the fetch
        # still speaks the user's language.
        run = self.box.run("--show", environment=german)
        self.assertEqual(run.output, listing(["Upper", "current-gone", "live", "merged-a", "merged-b", "unmerged"]))
        self.assertIn("[gelöscht]", run.error)
        self.assertEqual(run.status, 0)

    def test_a_reader_that_goes_away_does_not_fail_the_run(self):
        # Enough branches that the list overflows the pipe, so the program is
        # still writing when the reader leaves.
        names = [f"stale/{n:05d}" for n in range(4000)]
        refs = "".join(f"create refs/heads/{name} HEAD\n" for name in names)
        subprocess.run(["git", "update-ref", "--stdin"], input=refs, text=True, cwd=self.box.work,
                       env=self.box.environment, check=True)
        with open(self.box.work / ".git" / "config", "a") as config:
            config.write("".join(f'[branch "{name}"]\n\tremote = origin\n\tmerge = refs/heads/{name}\n'
                                 for name in names))
        child = Session(program("--show"), cwd=self.box.work, env=self.box.environment, stdin=subprocess.DEVNULL)
        self.addCleanup(child.kill)
        first = child.wait_until(bool, "the first output")
        self.assertEqual(first[0], "G")
        child.process.stdout.close()
        run = child.finish()
        self.assertEqual((run.error, run.status), ("", 0))


class InfoCommand(SandboxTest):
    """The one-liner that --info prints for deleting every gone branch, run
    by a shell as a user pastes it: it must take the gone branches from
    Git's own upstream field, never from what a commit subject or a marker
    of `git branch -vv` says."""

    def with_traps(self) -> list[str]:
        """A never-pushed branch whose subject reads like a gone upstream, and
        a gone branch that another work tree stands on, beside the standard
        clone's checked-out gone branch: the branches Git must refuse."""
        tree = self.box.git("rev-parse", "HEAD^{tree}").strip()
        forged = self.box.git("commit-tree", tree, "-p", "HEAD", "-m", "[origin/x: gone]").strip()
        self.box.git("update-ref", "refs/heads/sneaky", forged)
        # The trap is real: `git branch -vv` shows the forged subject as a gone upstream.
        self.assertRegex(self.box.git("branch", "-vv"), r"(?m)^  sneaky +\w+ \[origin/x: gone\]$")
        self.box.add_gone_branch("elsewhere")
        self.box.git("worktree", "add", "--quiet", str(self.box.root / "elsewhere"), "elsewhere")
        return [CHECKED_OUT, "elsewhere"]

    def without_gone_branches(self) -> list[str]:
        for name in GONE:
            self.box.git("branch", "--unset-upstream", name)
        return []

    def test_deletes_exactly_the_gone_branches_that_git_lets_go(self):
        cases = [
            # (what, how the clone is prepared, giving the gone branches Git refuses, the branches that stay)
            ("a forged subject, a checked-out and another work tree's gone branch", self.with_traps,
             ["current-gone", "elsewhere", "live", "local-only", "main", "sneaky"]),
            ("no gone branch", self.without_gone_branches, by_bytes(GONE + ["live", "local-only", "main"])),
        ]
        for what, prepare, remaining in cases:
            with self.subTest(what):
                self.box = self.fresh_box()
                refused = prepare()
                self.box.git("fetch", "--quiet", "--prune")
                deleted = [name for name in self.box.branches() if name not in remaining]
                # What this Git says for each, asked of it now: its words differ between versions.
                said = ""
                for name in refused:
                    refusal = subprocess.run(["git", "branch", "-D", name], cwd=self.box.work,
                                             env=self.box.environment, capture_output=True, text=True, check=False)
                    self.assertNotEqual(refusal.returncode, 0, f"git deleted {name}")
                    said += refusal.stderr
                expected_output = self.box.deleted(deleted)
                pasted = subprocess.run(["sh", "-c", info_step_five()], cwd=self.box.work,
                                        env=self.box.environment, capture_output=True, text=True, timeout=60,
                                        check=False)
                # xargs gives 123 when the Git it ran failed: here, for its refusals.
                self.assertEqual((pasted.stdout, pasted.stderr, pasted.returncode),
                                 (expected_output, said, 123 if refused else 0))
                self.assertEqual(self.box.branches(), remaining)


class SeveralRemotes(SandboxTest):
    """A fork beside the upstream repository: only the default remote is
    fetched and pruned, unless Git is told to fetch every remote."""

    def test_a_forks_gone_branch_is_listed_once_every_remote_is_fetched(self):
        version = self.box.git("version").split()[2]
        if tuple(int(part) for part in version.split(".")[:2]) < (2, 44):
            self.skipTest(f"Git {version} has no fetch.all, which came with Git 2.44")
        fork = self.box.root / "fork.git"
        self.box.git("init", "--quiet", "--bare", str(fork), cwd=self.box.root)
        self.box.git("remote", "add", "fork", str(fork))
        self.box.git("branch", "fork-topic")
        self.box.git("push", "--quiet", "-u", "fork", "fork-topic")
        # Deleted on the fork by someone else: this clone still tracks it.
        self.box.git("update-ref", "-d", "refs/heads/fork-topic", cwd=fork)
        self.assertRun(self.box.run("--show"), listing())
        self.box.git("config", "fetch.all", "true")
        run = self.box.run("--show", merge_error=True)
        self.assertIn(" - [deleted]", run.output)
        self.assertTrue(run.output.endswith(listing(by_bytes(GONE + ["fork-topic"]))[len("Git fetch with prune...\n"):]),
                        run.output)
        self.assertEqual(run.status, 0)


if __name__ == "__main__":
    unittest.main()
