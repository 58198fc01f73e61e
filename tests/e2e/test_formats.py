"""The whole dialogue in repositories of other kinds: SHA-256 objects,
reftable refs, and a run from inside a linked worktree. Each kind is tried
wherever the Git under test can make it."""

import subprocess
import tempfile
import unittest
from pathlib import Path

from repository import CHECKED_OUT, UNMERGED_WORK, SandboxTest, base_environment, changes_in, listing, transcript

MERGED = ["Upper", "merged-a", "merged-b"]


def git_makes(*words: str) -> str:
    """Why this Git cannot run `git init` with `words`, or nothing if it can."""
    with tempfile.TemporaryDirectory(prefix="twigsweep-probe-") as folder:
        done = subprocess.run(["git", "init", "--quiet", "--bare", *words, str(Path(folder) / "probe")],
                              env=base_environment(Path(folder)), capture_output=True, text=True, check=False)
    return "" if done.returncode == 0 else (done.stderr.strip().splitlines() or ["no reason given"])[0]


def skip_unless_git_makes(*words: str):
    reason = git_makes(*words)
    return unittest.skipIf(reason, f"this Git cannot make such a repository: {reason}")


class WholeDialogue:
    """The standard dialogue and its checks, for a sandbox of any kind."""

    def check_format(self):
        raise NotImplementedError

    def test_lists_and_deletes_exactly_as_in_any_repository(self):
        self.check_format()
        self.assertRun(self.box.run("--show"), listing())
        expected = transcript(asked=False, chosen=MERGED + ["unmerged"], git_said=self.box.deleted(MERGED),
                              refused=["unmerged"], work=UNMERGED_WORK)
        self.assertRun(self.box.run("--all", stdin=b"y\n"), expected, self.box.refusal("unmerged"))
        self.assertEqual(self.box.branches(), [CHECKED_OUT, "live", "local-only", "main", "unmerged"])


@skip_unless_git_makes("--object-format=sha256")
class Sha256Objects(WholeDialogue, SandboxTest):
    settings = {"GIT_DEFAULT_HASH": "sha256"}

    def check_format(self):
        self.assertEqual(self.box.git("rev-parse", "--show-object-format").strip(), "sha256")


@skip_unless_git_makes("--ref-format=reftable")
class ReftableRefs(WholeDialogue, SandboxTest):
    settings = {"GIT_DEFAULT_REF_FORMAT": "reftable"}

    def check_format(self):
        self.assertEqual(self.box.git("rev-parse", "--show-ref-format").strip(), "reftable")
        self.assertTrue((self.box.work / ".git" / "reftable").is_dir())


class LinkedWorktree(SandboxTest):
    def test_runs_from_inside_a_linked_worktree(self):
        # The main worktree keeps the checked-out gone branch; Git marks it
        # "+" in the listing and would refuse to delete it, so it is not
        # listed. The linked worktree's own branch is the current one.
        linked = self.box.root / "linked"
        self.box.git("worktree", "add", "--quiet", str(linked), "merged-a")
        gone = ["Upper", "merged-a", "merged-b", "unmerged"]
        self.assertRun(self.box.run("--show", cwd=linked), listing(gone, current="merged-a"))
        expected = transcript(gone, "merged-a", asked=False, chosen=["Upper", "merged-b", "unmerged"],
                              git_said=self.box.deleted(["Upper", "merged-b"]), refused=["unmerged"],
                              work=[changes_in("unmerged", "merged-a")])
        refusal = self.box.refusal("unmerged")
        self.assertRun(self.box.run("--all", stdin=b"y\n", cwd=linked), expected, refusal)
        self.assertEqual(self.box.branches(), [CHECKED_OUT, "live", "local-only", "main", "merged-a", "unmerged"])


if __name__ == "__main__":
    unittest.main()
