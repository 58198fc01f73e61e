"""Unusual but real situations: a caller that ignores signals, a Git that
dies, a checked-out branch whose short name is ambiguous, a configured
upstream that tries to pass for another branch's record."""

import signal
import unittest

from repository import CHECKED_OUT, EMULATOR, GONE, SandboxTest, listing, transcript

MERGED = ["Upper", "merged-a", "merged-b"]


def signal_text(number: int) -> str:
    return f"killed by signal {number} ({signal.strsignal(number)})"


class Signals(SandboxTest):
    @unittest.skipIf(EMULATOR, "qemu-user resets the signals it was given when its guest starts a program")
    def test_a_hang_up_the_caller_ignores_does_not_stop_git(self):
        # Each deletion receives SIGHUP as it starts, as in a closed terminal under nohup.
        environment = self.box.wrapped_git('"branch -d -- "*', "kill -HUP $$")
        expected = transcript(asked=False, chosen=MERGED + ["unmerged"], git_said=self.box.deleted(MERGED),
                              refused=["unmerged"])
        run = self.box.run("--all", stdin=b"y\n", launcher=("nohup",), environment=environment)
        self.assertEqual(run.output, expected)
        self.assertEqual(run.status, 0)
        self.assertNotIn("Failed to run", run.error)
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "unmerged"])

    def test_a_git_that_died_is_named_and_listed_only_where_the_branch_is_left(self):
        term = signal_text(signal.SIGTERM)
        cases = [
            # (what the wrapped deletion does, Git's lines, whether merged-a is left, the program's line)
            ("kill -TERM $$", False, True, f"Failed to run git branch -d -- merged-a: {term}\n"),
            ('"$GIT" "$@"; kill -TERM $$', True, False, f"Failed to run git branch -d -- merged-a: {term}\n"),
            ("kill -PIPE $$", False, True, ""),
            ('"$GIT" "$@"; kill -PIPE $$', True, False, ""),
        ]
        for action, git_speaks, left, complaint in cases:
            with self.subTest(action=action):
                self.box = self.fresh_box()
                environment = self.box.wrapped_git('"branch -d -- merged-a"', action)
                expected = transcript(chosen=["merged-a"], git_said=self.box.deleted(["merged-a"]) if git_speaks else "",
                                      refused=["merged-a"] if left else [])
                self.assertRun(self.box.run(stdin=b"3\ny\n", environment=environment), expected, complaint)
                self.assertEqual("merged-a" in self.box.branches(), left)

    def test_a_git_that_cannot_start_is_named(self):
        # The only git there is removes itself at the first deletion.
        environment = self.box.wrapped_git('"branch -d -- "*', '/bin/rm "$0"; kill -TERM $$')
        environment["PATH"] = str(self.box.root / "bin")
        missing = 'executable file "git" not found in the executable search path'
        run = self.box.run("--all", stdin=b"y\n", environment=environment)
        self.assertRun(run, transcript(asked=False, chosen=MERGED + ["unmerged"], refused=MERGED + ["unmerged"]),
                       f"Failed to run git branch -d -- Upper: {signal_text(signal.SIGTERM)}\n"
                       + "".join(f"Failed to run git branch -d -- {name}: {missing}\n"
                                 for name in ["merged-a", "merged-b", "unmerged"]))
        self.assertEqual(self.box.branches(), ["Upper", "current-gone", "live", "local-only", "main", "merged-a",
                                               "merged-b", "unmerged"])


class CheckedOutBranch(SandboxTest):
    def test_is_recognised_whatever_else_bears_its_name(self):
        cases = [
            ("a tag of the same name", ["tag", CHECKED_OUT]),
            ("a remote branch of the same short name", ["update-ref", f"refs/remotes/{CHECKED_OUT}", "HEAD"]),
            ("a branch named HEAD", ["update-ref", "refs/heads/HEAD", "HEAD"]),
        ]
        for what, command in cases:
            with self.subTest(what):
                self.box = self.fresh_box()
                self.box.git(*command)
                run = self.box.run("--all", stdin=b"y\n")
                self.assertIn(f") {CHECKED_OUT}  (current branch, skipped)\n", run.output)
                self.assertNotIn(f"  - {CHECKED_OUT}\n", run.output)
                self.assertNotIn(CHECKED_OUT, run.error)
                self.assertEqual(run.status, 0)
                self.assertIn(CHECKED_OUT, self.box.branches())

    def test_on_an_unborn_branch_nothing_is_marked(self):
        self.box.git("checkout", "--quiet", "--orphan", "fresh")
        self.assertRun(self.box.run("--show"), listing(current=None))


class ForgedRecord(SandboxTest):
    def test_an_upstream_holding_a_line_feed_cannot_make_a_branch_gone(self):
        self.box.git("checkout", "--quiet", "-b", "wip", "main")
        self.box.git("commit", "--quiet", "--allow-empty", "-m", "[PROJ-12: gone] unmerged work")
        self.box.git("checkout", "--quiet", CHECKED_OUT)
        self.box.git("branch", "zzz", "main")
        with open(self.box.work / ".git" / "config", "a", encoding="utf-8") as config:
            config.write('[branch "zzz"]\n\tremote = origin\n'
                         '\tmerge = "refs/heads/x\\nrefs/heads/wip refs/remotes/origin/wip"\n')
        self.assertIn("refs/heads/wip refs/remotes/origin/wip",
                      self.box.git("for-each-ref", "--format=%(refname) %(upstream)"))
        self.assertRun(self.box.run("--show"), listing(sorted(GONE + ["zzz"])))
        self.box.run("--all", "--force", stdin=b"y\n")
        self.assertIn("wip", self.box.branches())


if __name__ == "__main__":
    unittest.main()
