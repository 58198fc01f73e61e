"""The branch listed is the branch Git deletes; failures are never reported as success."""

import subprocess
import unittest
from pathlib import Path

from repository import CONFIRM, GONE, SandboxTest, by_bytes, final_list, listing, program, set_upstreams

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
                       "fatal: refs broke\nFailed to run git for-each-ref: "
                       "git for-each-ref --format=%(refname)%00%(upstream:track)%00 failed: exit status 3\n", 1)
        self.assertEqual(len(self.box.branches()), 8)


class ManyGoneBranches(SandboxTest):
    """Past a few hundred gone branches, Git is asked about the folders that
    hold them, as long as no other branch with an upstream is among them."""

    def test_lists_exactly_the_gone_ones_beside_live_branches_of_like_names(self):
        gone = [f"team/{folder}/{number:03d}" for folder in ("old", "mixed") for number in range(150)]
        live = ["team/old-x", "team/mixed/live", "team/new/1"]
        self.box.git("update-ref", "--stdin",
                     stdin="".join(f"create refs/heads/{name} HEAD\n" for name in gone + live))
        set_upstreams(self.box.work, [(name, "origin", f"refs/heads/{name}") for name in gone + live])
        self.box.git("push", "--quiet", "origin", *(f"refs/heads/{name}:refs/heads/{name}" for name in live))
        self.assertRun(self.box.run("--show"), listing(by_bytes(GONE + gone)))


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
                done = subprocess.run(["sh", "-c", f'exec "$@" --show {closed}', "sh", *program()], cwd=self.box.work,
                                      env=self.box.environment, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE if closed != "2>&-" else None, timeout=60)
                self.assertEqual(done.stdout.decode(), listing())
                self.assertEqual(done.returncode, 0)
        done = subprocess.run(["sh", "-c", 'exec "$@" --all >&-', "sh", *program()], cwd=self.box.work,
                              env=self.box.environment, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual((done.stderr, done.returncode), (b"", 0))
        self.assertEqual(len(self.box.branches()), 8)


if __name__ == "__main__":
    unittest.main()
