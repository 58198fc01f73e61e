"""The program against Git's own notion of gone, over generated repository states.

Each seed makes a remote and a clone with a few dozen branches in every state
a branch can be in, under names that are hard to read back exactly. Git's
`%(upstream:track)` says which are gone; `--show` must list exactly those
(less the ones checked out in another work tree), and `--all` must delete
exactly what `git branch -d` accepts and name the rest, and where the
work of each of those is, as Git's own commands tell it.
"""

import random
import shutil
import tempfile
import unittest
from pathlib import Path

from repository import (Sandbox, by_bytes, changes_in, listing, require_program, set_upstreams, start_clone,
                        transcript)

SEEDS = [1, 2, 3, 4]
BRANCHES_PER_SEED = 36

STATES = ["gone-merged", "gone-unmerged", "live", "ahead", "behind", "no-upstream", "no-upstream-bracket-subject",
          "upstream-deleted-local-branch", "gone-in-other-worktree"]

# Pieces that names are made of: Unicode white space (kept only where Git
# allows it, inside or at either end), non-ASCII letters, characters a
# shell or Windows treats specially, and nested paths.
PREFIXES = ["", "", "\u00a0", "\u3000", "\u2003", "-", "#", "'", "\"", "feature/", "team/a/", "ü"]
STEMS = ["fix", "topic", "ünï", "a#b", "it's", "say\"hi\"", "100%", "x;y", "(p)", "a&b", "naïve", "日本"]
SUFFIXES = ["", "", "\u00a0", "\u3000", "\u205f", "-1", ".v2", "'", "#"]


class Differential(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program()

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-diff-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)

    def make_state(self, seed: int) -> tuple[Sandbox, str]:
        """A remote and a clone in the state the seed picks; returns the clone and its checked-out branch."""
        rng = random.Random(seed)
        box = start_clone(self.root / f"seed-{seed}")
        tree = box.git("rev-parse", "HEAD^{tree}").strip()
        base = box.git("rev-parse", "HEAD").strip()

        def commit(parent: str, subject: str) -> str:
            return box.git("commit-tree", tree, "-p", parent, "-m", subject).strip()

        names = set()
        while len(names) < BRANCHES_PER_SEED:
            names.add(rng.choice(PREFIXES) + rng.choice(STEMS) + rng.choice(SUFFIXES))
        states = {name: STATES[index % len(STATES)] if index < len(STATES) else rng.choice(STATES)
                  for index, name in enumerate(sorted(names))}

        refs, pushes, deletions, remote_advances, configs = [], [], [], [], []
        for index, (name, state) in enumerate(states.items()):
            tip = base
            if state in ("gone-unmerged", "ahead", "no-upstream"):
                tip = commit(base, f"work on {index}")
            if state == "no-upstream-bracket-subject":
                tip = commit(base, f"[origin/{name}: gone] looks gone")
            refs.append(f"create refs/heads/{name} {tip}\n")
            if state.startswith("no-upstream"):
                continue
            if state == "upstream-deleted-local-branch":
                configs.append((name, ".", f"refs/heads/scratch-{index}"))
                continue
            configs.append((name, "origin", f"refs/heads/{name}"))
            pushes.append(f"{tip}:refs/heads/{name}")
            if state.startswith("gone"):
                deletions.append(f":refs/heads/{name}")
            if state == "behind":
                remote_advances.append(f"{commit(tip, 'someone else')}:refs/heads/{name}")
        box.git("update-ref", "--stdin", stdin="".join(refs))
        set_upstreams(box.work, configs)
        box.git("push", "--quiet", "origin", *pushes)
        box.git("fetch", "--quiet", "origin")
        if remote_advances:
            box.git("push", "--quiet", "origin", *remote_advances)
        # Others delete the gone ones on the remote; a later fetch prunes them.
        box.git("push", "--quiet", str(box.remote), *deletions)
        for name in (n for n, s in states.items() if s == "ahead"):
            box.git("update-ref", f"refs/heads/{name}", commit(f"refs/heads/{name}", "unpushed"))
        for index, name in enumerate(n for n, s in states.items() if s == "gone-in-other-worktree"):
            worktree = box.root / f"worktree-{index}"
            box.git("worktree", "add", "--quiet", "--detach", str(worktree))
            box.git("symbolic-ref", "HEAD", f"refs/heads/{name}", cwd=worktree)
        # All commits share one tree, so HEAD can move without a checkout.
        gone_here = [n for n, s in states.items() if s.startswith("gone-") and s != "gone-in-other-worktree"]
        current = rng.choice(gone_here)
        box.git("symbolic-ref", "HEAD", f"refs/heads/{current}")
        return box, current

    def gits_own_gone(self, box: Sandbox) -> list[str]:
        """Git's own list of gone branches, less those checked out in another work tree."""
        box.git("fetch", "--quiet", "--prune")
        here = str(box.work.resolve())
        listed = box.git("for-each-ref", "--format=%(refname:lstrip=2)%00%(upstream:track)%00%(worktreepath)",
                         "refs/heads/")
        gone = []
        for line in listed.split("\n"):
            if not line:
                continue
            name, track, worktree = line.split("\0")
            if track == "[gone]" and worktree in ("", here):
                gone.append(name)
        return by_bytes(gone)

    def accepted_by_git(self, box: Sandbox, names: list[str]) -> list[str]:
        """The names that `git branch -d` deletes, tried in a copy of the clone."""
        copy = box.root / "copy"
        shutil.copytree(box.work, copy, symlinks=True)
        accepted = [name for name in names if box.git_succeeds("branch", "-d", "--", name, cwd=copy)]
        shutil.rmtree(copy)
        return accepted

    def gits_own_work(self, box: Sandbox, current: str, refused: list[str]) -> list[str]:
        """The lines of "Where their work is:" for the `refused` branches, from
        Git's own commands: none for a branch whose tip is in the checked-out
        branch's history, and for one whose whole change since their merge
        base is empty, the line that says its changes are there already."""
        # Every commit of these states has one tree, so no branch changes a
        # file, and an empty change is told before any upstream or remote
        # HEAD (which newer Gits make at a fetch) is looked at.
        lines = []
        for name in refused:
            if box.git_succeeds("merge-base", "--is-ancestor", f"refs/heads/{name}", f"refs/heads/{current}"):
                continue
            base = box.git("merge-base", f"refs/heads/{current}", f"refs/heads/{name}").strip()
            self.assertTrue(box.git_succeeds("diff", "--quiet", base, f"refs/heads/{name}"),
                            f"{name} changes files, which no generated state does")
            lines.append(changes_in(name, current))
        return lines

    def test_lists_and_deletes_exactly_what_git_says(self):
        for seed in SEEDS:
            with self.subTest(seed=seed):
                box, current = self.make_state(seed)
                expected_gone = self.gits_own_gone(box)
                self.assertIn(current, expected_gone)
                run = box.run("--show")
                self.assertEqual((run.output, run.error, run.status), (listing(expected_gone, current), "", 0))

                to_delete = [name for name in expected_gone if name != current]
                accepted = self.accepted_by_git(box, to_delete)
                refused = [name for name in to_delete if name not in accepted]
                self.assertTrue(accepted and refused, "each seed should give both outcomes")
                before = box.branches()
                git_said = box.deleted([name for name in to_delete if name in accepted])
                work = self.gits_own_work(box, current, refused)
                self.assertTrue(work, "each seed should have refused work to tell of")
                run = box.run("--all", stdin=b"y\n")
                self.assertEqual(run.output, transcript(expected_gone, current, asked=False, chosen=to_delete,
                                                        git_said=git_said, refused=refused, work=work))
                self.assertEqual(run.status, 0)
                self.assertEqual(box.branches(), [name for name in before if name not in accepted])


if __name__ == "__main__":
    unittest.main()
