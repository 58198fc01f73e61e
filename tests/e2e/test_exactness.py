"""The branch listed is the branch Git deletes; failures are never reported as success."""

import subprocess
import unittest
from pathlib import Path

from repository import (CONFIRM, GONE, SandboxTest, by_bytes, final_list, listing, program, run_bounded,
                        set_upstreams)

OUTPUT_FAILED = "Output failed: No space left on device\n"


class Names(SandboxTest):
    """Branch names are read exactly as Git prints them."""

    def test_unicode_white_space_at_either_end_belongs_to_the_name(self):
        # "feature" and "\u00a0keep" hold work and must survive a sweep of
        # the gone "\u3000feature" and "\u00a0cur".
        self.box.git("branch", "feature")
        self.box.git("push", "--quiet", "-u", "origin", "feature")
        self.box.git("branch", "\u00a0keep")
        for name in ["\u3000feature", "\u00a0cur", "tail\u2003"]:
            self.box.add_gone_branch(name)
        self.box.git("checkout", "--quiet", "\u00a0cur")
        gone = sorted(GONE + ["\u3000feature", "\u00a0cur", "tail\u2003"], key=lambda n: n.encode())
        self.assertRun(self.box.run("--show"), listing(gone, current="\u00a0cur"))

        deleted = [name for name in gone if name != "\u00a0cur"]
        run = self.box.run("--all", "--force", stdin=b"y\n")
        self.assertEqual(run.status, 0)
        self.assertIn(final_list(deleted) + CONFIRM, run.output)
        self.assertEqual(self.box.branches(),
                         sorted(["\u00a0cur", "\u00a0keep", "feature", "live", "local-only", "main"],
                                key=lambda n: n.encode()))

    def test_a_subject_that_looks_like_a_gone_upstream_is_not_one(self):
        self.box.git("checkout", "--quiet", "-b", "proj-12", "main")
        self.box.git("commit", "--quiet", "--allow-empty", "-m", "[PROJ-12: gone] work nobody else has")
        self.box.git("checkout", "--quiet", "current-gone")
        self.assertIn("[PROJ-12: gone]", self.box.git("branch", "-vv"))
        self.assertRun(self.box.run("--show"), listing())
        self.box.run("--all", "--force", stdin=b"y\n")
        self.assertIn("proj-12", self.box.branches())

    def test_only_subjects_that_look_gone_lists_nothing(self):
        for name in GONE:
            self.box.git("branch", "--unset-upstream", name)
        self.box.git("commit", "--quiet", "--allow-empty", "-m", "[x: gone] not an upstream")
        self.assertRun(self.box.run("--show"), "Git fetch with prune...\nNo gone branches found.\n")

    def test_an_upstream_name_holding_a_closing_bracket_is_not_read(self):
        # A known limit of reading `git branch -vv`: its bracket ends at the
        # first "]", so "[origin/a]b: gone]" does not say gone.
        self.box.add_gone_branch("a]b")
        self.assertIn("[origin/a]b: gone]", self.box.git("branch", "-vv"))
        self.assertRun(self.box.run("--show"), listing())

    def test_a_failed_confirmation_ends_the_run_before_any_list(self):
        environment = self.box.failing_git("*for-each-ref*", "fatal: refs broke")
        self.assertRun(self.box.run("--all", "--force", stdin=b"y\n", environment=environment),
                       "Git fetch with prune...\n",
                       "fatal: refs broke\nCould not confirm which branches are gone: "
                       "git for-each-ref --format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00 failed: "
                       "exit status 3\n", 1)
        self.assertEqual(len(self.box.branches()), 8)


class Upstreams(SandboxTest):
    """Git calls an upstream gone when it is configured and cannot be read;
    the program holds every kind of upstream to that, but for upstreams
    outside refs/, which it never takes for gone."""

    def test_each_kind_of_upstream_is_gone_exactly_when_git_says_so(self):
        self.box.git("tag", "v1")
        self.box.git("update-ref", "refs/other/y", "HEAD")
        self.box.git("symbolic-ref", "refs/sym/live", "refs/heads/main")
        self.box.git("symbolic-ref", "refs/sym/nowhere", "refs/heads/nothing")
        self.box.git("update-ref", "ORIG_HEAD", "HEAD")
        # (branch, its upstream, whether it is gone)
        cases = [("u-tag", "refs/tags/v1", False), ("u-tag-gone", "refs/tags/v9", True),
                 ("u-branch", "refs/heads/main", False), ("u-branch-gone", "refs/heads/nothing", True),
                 ("u-other", "refs/other/y", False), ("u-other-gone", "refs/notes/x", True),
                 ("u-symbolic", "refs/sym/live", False), ("u-symbolic-nowhere", "refs/sym/nowhere", True),
                 ("u-orig-head", "ORIG_HEAD", False)]
        self.box.git("update-ref", "--stdin", stdin="".join(f"create refs/heads/{name} HEAD\n" for name, _, _ in cases))
        set_upstreams(self.box.work, [(name, ".", merge) for name, merge, _ in cases])
        gone = [name for name, _, is_gone in cases if is_gone]
        # Git's own word, where the upstream lies under refs/.
        tracks = dict(line.split("\0") for line in self.box.git(
            "for-each-ref", "--format=%(refname:lstrip=2)%00%(upstream:track)", "refs/heads/u-*").splitlines())
        self.assertEqual([name for name, merge, _ in cases if merge.startswith("refs/") and tracks[name] == "[gone]"],
                         gone)
        # Each listing of the upstreams warns of the symbolic ref that leads
        # nowhere, in the words of the Git under test.
        warned = "".join(subprocess.run(["git", *words], cwd=self.box.work, env=self.box.environment,
                                        capture_output=True, text=True, check=True).stderr
                         for words in (["branch", "-vv"], ["for-each-ref", "--format=%(upstream)"]))
        self.assertIn("refs/sym/nowhere", warned)
        self.assertRun(self.box.run("--show"), listing(by_bytes(GONE + gone)), warned)

    def test_without_orig_head_an_upstream_naming_it_is_still_not_gone(self):
        self.box.git("branch", "u-orig-head")
        set_upstreams(self.box.work, [("u-orig-head", ".", "ORIG_HEAD")])
        self.assertFalse(self.box.git_succeeds("rev-parse", "--verify", "--quiet", "ORIG_HEAD"))
        self.assertRun(self.box.run("--show"), listing())


class ManyGoneBranches(SandboxTest):
    """However many branches there are and however they are laid out, and
    whatever the user set for Git, exactly the gone ones are listed."""

    def add_branches(self, gone, live):
        self.box.git("update-ref", "--stdin",
                     stdin="".join(f"create refs/heads/{name} HEAD\n" for name in gone + live))
        set_upstreams(self.box.work, [(name, "origin", f"refs/heads/{name}") for name in gone + live])
        if live:
            self.box.git("push", "--quiet", "origin", *(f"refs/heads/{name}:refs/heads/{name}" for name in live))

    def test_lists_exactly_the_gone_ones_beside_live_branches_of_like_names(self):
        gone = [f"team/{folder}/{number:03d}" for folder in ("old", "mixed") for number in range(150)]
        live = ["team/old-x", "team/mixed/live", "team/new/1"]
        self.add_branches(gone, live)
        self.assertRun(self.box.run("--show"), listing(by_bytes(GONE + gone)))

    def test_what_the_user_set_for_git_changes_nothing(self):
        gone = [f"old/{number:03d}" for number in range(300)]
        self.add_branches(gone, ["old-live"])
        expected = listing(by_bytes(GONE + gone))
        other = self.box.root / "other.config"
        other.write_text('[branch "old/000"]\n\tmerge = refs/heads/main\n\tremote = origin\n')
        user = self.box.root / ".gitconfig"
        user.write_text(user.read_text() + "[branch]\n\tsort = -refname\n[color]\n\tui = always\n"
                        "[column]\n\tui = always\n[pager]\n\tbranch = true\n\tfor-each-ref = true\n")
        # The form `git -c` gives it, which every Git reads (2.31 and later
        # also quote key and value apart).
        parameters = "'color.branch=always' 'branch.sort=-committerdate' 'core.pager=cat'"
        # Git takes the current folder for the top of the work tree.
        git_dir = {"GIT_DIR": str(self.box.work / ".git"), "GIT_WORK_TREE": "."}
        cases = [("GIT_CONFIG naming a missing file", {"GIT_CONFIG": str(self.box.root / "missing")}, None),
                 ("GIT_CONFIG naming another file", {"GIT_CONFIG": str(other)}, None),
                 ("git -c settings", {"GIT_CONFIG_PARAMETERS": parameters}, None),
                 # C.UTF-8, which every glibc has, with LANGUAGE: Git answers in German.
                 ("a pager, another language", {"GIT_PAGER": "cat", "PAGER": "cat", "LANG": "de_DE.UTF-8",
                                                "LC_ALL": "C.UTF-8", "LANGUAGE": "de"}, None),
                 ("GIT_DIR and GIT_WORK_TREE", git_dir, self.box.work)]
        for what, variables, cwd in cases:
            with self.subTest(what):
                environment = dict(self.box.environment, **variables)
                if "LANGUAGE" in variables and "entfernt]" not in self.box.git("branch", "-vv", environment=environment):
                    self.skipTest("this Git has no German translation, so the language would change nothing")
                self.assertRun(self.box.run("--show", cwd=cwd, environment=environment),
                               expected)

    def test_a_small_stack_and_a_large_environment_change_nothing(self):
        # 128 KiB for arguments and environment together, 100 KB of it taken.
        gone = [f"many/{number:04d}" for number in range(5000)]
        self.add_branches(gone, [])
        environment = dict(self.box.environment, LARGE="x" * 100_000)
        run = self.box.run("--show", environment=environment, launcher=("sh", "-c", 'ulimit -s 512 && exec "$@"', "sh"))
        self.assertRun(run, listing(by_bytes(GONE + gone)))


@unittest.skipUnless(Path("/dev/full").exists(), "needs /dev/full")
class FailedOutput(SandboxTest):
    """Output that cannot be written ends the run with status 1."""

    def run_into_full_device(self, *arguments):
        with open("/dev/full", "wb") as full:
            run = self.box.run(*arguments, stdin=b"y\n", stdout=full)
        return run.error, run.status

    def test_every_kind_of_run_reports_it(self):
        for arguments in [["--show"], ["--info"], ["-h"], ["--all", "--force"], []]:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.run_into_full_device(*arguments), (OUTPUT_FAILED, 1))
                self.assertEqual(len(self.box.branches()), 8, "nothing may be deleted")

    def test_nothing_gone_is_reported_too(self):
        for name in GONE:
            self.box.git("branch", "--unset-upstream", name)
        self.assertEqual(self.run_into_full_device("--show"), (OUTPUT_FAILED, 1))


class Input(SandboxTest):
    def run_on_endless_input(self, *arguments):
        with open("/dev/zero", "rb") as zeros:
            return self.box.run(*arguments, stdin=zeros)

    def test_endless_input_fails_cleanly(self):
        run = self.run_on_endless_input()
        self.assertEqual((run.error, run.status), ("Input failed: line too long\n", 1))
        self.assertTrue(run.output.endswith("Selection: "))

    def test_endless_input_refuses_the_confirmation(self):
        run = self.run_on_endless_input("--all", "--force")
        self.assertEqual((run.error, run.status), ("", 0))
        self.assertTrue(run.output.endswith(CONFIRM + "Cancelled, nothing was deleted.\n"))
        self.assertEqual(len(self.box.branches()), 8)


class Descriptors(SandboxTest):
    def test_a_descriptor_handed_over_for_git_reaches_git(self):
        trace = self.box.root / "trace.log"
        with open(trace, "wb") as log:
            fd = log.fileno()
            run = self.box.run("--show", environment=dict(self.box.environment, GIT_TRACE=str(fd)), pass_fds=(fd,))
        self.assertRun(run, listing())
        self.assertIn("trace: built-in: git fetch --prune", trace.read_text())
        self.assertIn("trace: built-in: git branch -vv", trace.read_text())

    def test_closed_standard_streams_are_taken_by_nothing_else(self):
        # Each case closes one of the three, as `twigsweep >&-` does.
        for closed in ["0<&-", "2>&-"]:
            with self.subTest(closed=closed):
                done = run_bounded(["sh", "-c", f'exec "$@" --show {closed}', "sh", *program()], cwd=self.box.work,
                                   env=self.box.environment, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE if closed != "2>&-" else None)
                self.assertEqual(done.stdout.decode(), listing())
                self.assertEqual(done.returncode, 0)
        done = run_bounded(["sh", "-c", 'exec "$@" --all >&-', "sh", *program()], cwd=self.box.work,
                           env=self.box.environment, stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual((done.stderr, done.returncode), (b"", 0))
        self.assertEqual(len(self.box.branches()), 8)


if __name__ == "__main__":
    unittest.main()
