"""Unusual but real situations: a caller that ignores signals or hands over
non-blocking streams, a Git that dies, a checked-out branch whose short name
is ambiguous, a configured upstream that tries to pass for another branch's
record."""

import os
import resource
import signal
import subprocess
import sys
import time
import unittest

from repository import (ASK, CHECKED_OUT, EMULATOR, GONE, UNMERGED_WORK, SandboxTest, Session, communicate_bounded,
                        listing, program, read_to_end, set_upstreams, transcript)

MERGED = ["Upper", "merged-a", "merged-b"]


def signal_text(number: int) -> str:
    return f"killed by signal {number} ({signal.strsignal(number)})"


class Signals(SandboxTest):
    @unittest.skipIf(EMULATOR, "qemu-user resets the signals it was given when its guest starts a program")
    def test_a_hang_up_the_caller_ignores_does_not_stop_git(self):
        # Each deletion receives SIGHUP as it starts, as in a closed terminal under nohup.
        environment = self.box.wrapped_git('"branch -d -- "*', "kill -HUP $$")
        expected = transcript(asked=False, chosen=MERGED + ["unmerged"], git_said=self.box.deleted(MERGED),
                              refused=["unmerged"], work=UNMERGED_WORK)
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
            # Git's own report could not be written, say: it deleted all the same.
            ('"$GIT" "$@"; exit 128', True, False, ""),
        ]
        for action, git_speaks, left, complaint in cases:
            with self.subTest(action=action):
                self.box = self.fresh_box()
                environment = self.box.wrapped_git('"branch -d -- merged-a"', action)
                expected = transcript(chosen=["merged-a"], git_said=self.box.deleted(["merged-a"]) if git_speaks else "",
                                      refused=["merged-a"] if left else [], tip=False)
                self.assertRun(self.box.run(stdin=b"3\ny\n", environment=environment), expected, complaint)
                self.assertEqual("merged-a" in self.box.branches(), left)

    def test_a_git_that_cannot_start_is_named(self):
        # The only git there is removes itself at the first deletion, so
        # nothing can tell afterwards what is left: no report, a failure.
        environment = self.box.wrapped_git('"branch -d -- "*', '/bin/rm "$0"; kill -TERM $$')
        environment["PATH"] = str(self.box.root / "bin")
        missing = 'executable file "git" not found in the executable search path'
        run = self.box.run("--all", stdin=b"y\n", environment=environment)
        self.assertRun(run, transcript(asked=False, chosen=MERGED + ["unmerged"], report=""),
                       f"Failed to run git branch -d -- Upper: {signal_text(signal.SIGTERM)}\n"
                       + "".join(f"Failed to run git branch -d -- {name}: {missing}\n"
                                 for name in ["merged-a", "merged-b", "unmerged"])
                       + "Could not check which branches remain: git for-each-ref --format=%(refname)%00%(objectname)"
                         "%00%(objectname:short)%00%(symref)%00%(worktreepath)%00%(upstream)%00 failed: "
                         f"{missing}\n", 1)
        self.assertEqual(self.box.branches(), ["Upper", "current-gone", "live", "local-only", "main", "merged-a",
                                               "merged-b", "unmerged"])


    def test_a_caller_that_ignores_child_signals_still_hears_git(self):
        # Python scripts and supervisors start programs with SIGCHLD ignored,
        # which would have the system reap Git before the program can wait.
        ignoring = (sys.executable, "-c", "import os, signal, sys; signal.signal(signal.SIGCHLD, signal.SIG_IGN); "
                                          "os.execvp(sys.argv[1], sys.argv[1:])")
        expected = transcript(asked=False, chosen=MERGED + ["unmerged"], git_said=self.box.deleted(MERGED),
                              refused=["unmerged"], work=UNMERGED_WORK)
        refusal = self.box.refusal("unmerged")
        self.assertRun(self.box.run("--all", stdin=b"y\n", launcher=ignoring), expected, refusal)
        self.assertEqual(self.box.branches(), ["current-gone", "live", "local-only", "main", "unmerged"])


class CutOutput(SandboxTest):
    def test_a_listing_cut_short_ends_the_run_whatever_gits_status(self):
        cases = [
            # (the command, the label and words the program names it by)
            ('"branch -vv"', "Failed to run git branch -vv: git branch -vv"),
            ('"for-each-ref --format=%(refname)%00"*', "Could not confirm which branches are gone: git for-each-ref "
                                                   "--format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00"),
        ]
        for words, named in cases:
            with self.subTest(words=words):
                environment = self.box.wrapped_git(f"*{words}", '"$GIT" "$@" | head -c -3; exit 0')
                self.assertRun(self.box.run("--show", environment=environment), "Git fetch with prune...\n",
                               f"{named} failed: its output ends inside a line\n", 1)


class RepositoryGitWillNotOpen(SandboxTest):
    def test_gits_reason_and_remedy_reach_the_user(self):
        # Git's own stand-in for a repository of another user.
        settings = dict(self.box.environment, GIT_TEST_ASSUME_DIFFERENT_OWNER="1")
        refused = subprocess.run(["git", "rev-parse", "--is-inside-work-tree"], cwd=self.box.work, env=settings,
                                 capture_output=True, text=True, check=False)
        if refused.returncode == 0:
            self.skipTest("this Git (before 2.35.2) opens a repository of any owner")
        run = self.box.run("--show", environment=dict(settings, LANG="de_DE.UTF-8"))
        self.assertIn("safe.directory", refused.stderr)
        self.assertRun(run, "", refused.stderr + "Could not tell whether this is a Git work tree: "
                                                 f"git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: exit status "
                                                 f"{refused.returncode}\n", 1)


class Memory(SandboxTest):
    @unittest.skipIf(EMULATOR, "the limit would be qemu-user's, not the program's")
    @unittest.skipIf("ASAN_OPTIONS" in os.environ, "the sanitizers' allocator ends the run itself without memory")
    def test_running_out_of_memory_ends_with_one_line(self):
        # Git has done its work when the limit comes: only the program's
        # own memory runs short, on a selection line of 10 MB.
        process = Session(program(), cwd=self.box.work, env=self.box.environment)
        self.addCleanup(process.kill)
        process.wait_for(ASK)
        resource.prlimit(process.pid, resource.RLIMIT_DATA, (2 << 20, 2 << 20))
        run = process.finish(b"1" * (10 << 20) + b"\n")
        self.assertEqual(run.output, listing() + ASK)
        self.assertEqual((run.error, run.status), ("Error: out of memory\n", 1))
        self.assertEqual(self.box.branches(), sorted(GONE + ["live", "local-only", "main"], key=str.encode))


class NonBlockingStreams(SandboxTest):
    """Streams handed over in non-blocking mode, as some terminals, editors'
    consoles and Node.js parents do: the program waits for them."""

    def start(self, *arguments, stdin, stdout):
        return subprocess.Popen(program(*arguments), cwd=self.box.work, env=self.box.environment, stdin=stdin,
                                stdout=stdout, stderr=subprocess.PIPE)

    def test_a_slow_reader_of_a_long_list_misses_nothing(self):
        names = [f"gone-{number:04d}" for number in range(4000)]
        self.box.git("update-ref", "--stdin", stdin="".join(f"create refs/heads/{name} HEAD\n" for name in names))
        set_upstreams(self.box.work, [(name, "origin", f"refs/heads/{name}") for name in names])
        expected = listing(sorted(GONE + names))
        self.assertGreater(len(expected), 65536, "the list must overflow a pipe's buffer")
        reader, writer = os.pipe()
        os.set_blocking(writer, False)
        with open(reader, "rb") as output:
            process = self.start("--show", stdin=subprocess.DEVNULL, stdout=writer)
            os.close(writer)
            time.sleep(1)
            received = read_to_end(output)
        _, error = communicate_bounded(process)
        # As lines: a difference in one long text takes minutes to show.
        self.assertEqual(received.decode().splitlines(keepends=True), expected.splitlines(keepends=True))
        self.assertEqual((error.decode(), process.returncode), ("", 0))

    def test_answers_typed_late_are_waited_for(self):
        expected = transcript(chosen=["merged-a"], git_said=self.box.deleted(["merged-a"]))
        reader, writer = os.pipe()
        os.set_blocking(reader, False)
        process = self.start(stdin=reader, stdout=subprocess.PIPE)
        os.close(reader)
        time.sleep(1)
        os.write(writer, b"3\ny\n")
        os.close(writer)
        output, error = communicate_bounded(process)
        self.assertEqual((output.decode(), error.decode(), process.returncode), (expected, "", 0))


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
    """Configured upstreams that hold a line feed, which `git branch -vv`
    prints as it stands from Git 2.47 on: a made-up line then follows."""

    def gone_with_its_line_saying_so(self, name: str) -> list[str]:
        """The standard gone branches, and `name` where the Git under test
        shows it gone in one piece on its `git branch -vv` line, as Gits
        before 2.47 do: whether it is listed depends on the Git."""
        line = next(line for line in self.box.git("branch", "-vv").split("\n") if line.split()[:1] == [name])
        return GONE + [name] if ": gone]" in line else GONE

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
        # zzz's upstream is gone.
        self.assertRun(self.box.run("--show"), listing(sorted(self.gone_with_its_line_saying_so("zzz"))))
        self.box.run("--all", "--force", stdin=b"y\n")
        self.assertIn("wip", self.box.branches())

    def test_a_made_up_line_cannot_pass_off_a_branch_whose_upstream_lives(self):
        # "victim" tracks ORIG_HEAD, which exists but is no ref under refs/.
        self.box.git("branch", "victim", "main")
        self.box.git("update-ref", "ORIG_HEAD", "main")
        self.box.git("branch", "lf", "main")
        for name, merge in [("victim", "ORIG_HEAD"), ("lf", "refs/heads/x\nvictim 0 [z: gone]")]:
            self.box.git("config", f"branch.{name}.remote", ".")
            self.box.git("config", f"branch.{name}.merge", merge)
        self.assertRun(self.box.run("--show"), listing(sorted(self.gone_with_its_line_saying_so("lf"))))
        run = self.box.run("--all", "--force", stdin=b"y\n")
        self.assertEqual(run.status, 0)
        self.assertNotIn("victim", run.output)
        self.assertIn("victim", self.box.branches())


if __name__ == "__main__":
    unittest.main()
