"""twigsweep.exe with a real Git for Windows, under Wine, in real repositories.

The repositories are made with the host's Git; their remote is a bundle file,
which Git for Windows fetches from without any helper program. A branch is
"deleted on the remote" by writing the bundle anew without it.
"""

import os
import shutil
import tempfile
import unittest
from pathlib import Path

from repository import (ASK, CANCELLED, CONFIRM, NOTHING, Sandbox, by_bytes, changes_in, commits_not_in, final_list,
                        listing, point_origin_at, set_upstreams, transcript, write_user_config)
from test_report import MANUAL, NOT_A_REPOSITORY, USAGE
from wine import run_windows_program, windows_path, wine_environment

PROGRAM = os.environ.get("TWIGSWEEP", "")
# The folder holding the git.exe that tools/windows-git made, which
# tools/test-windows names. Named but missing is a failure, not a skip: a
# broken cache must not pass for a machine without the tool.
REAL_GIT = str(Path(os.environ["TWIGSWEEP_WINDOWS_GIT"]).parent) if os.environ.get("TWIGSWEEP_WINDOWS_GIT") else ""

# Names that Windows' command line or its C runtime treat specially ("^"
# is no part of any Git name), non-ASCII
# ones, and names with Unicode white space at an end.
MERGED = ["100%", "a!b", "a&b", "a,b=c", "x;y", "(p)", "it's", "feature/\u00fcn\u00ef", "\u00a0nbsp", "tail\u3000"]
DASH = "-dash"  # made with update-ref: `git branch` refuses it
UNMERGED = "unmerged"  # one empty commit
OWN_WORK = "own-work"  # one commit that adds a file
CURRENT = "current-gone"
GONE = by_bytes(MERGED + [DASH, UNMERGED, OWN_WORK, CURRENT])
REFUSED = [name for name in GONE if name in (UNMERGED, OWN_WORK)]


class Repositories(Sandbox):
    """A source repository, its bundle as the remote, and a clone of it."""

    def __init__(self, root: Path):
        super().__init__(root)
        self.source = root / "source"
        self.remote = root / "remote.bundle"
        self.environment["GIT_TEMPLATE_DIR"] = ""

    def publish(self, *branches: str) -> None:
        """The remote from now on has these branches and no others."""
        self.git("bundle", "create", "--quiet", str(self.remote), *branches, cwd=self.source)

    def build(self) -> None:
        self.root.mkdir(parents=True, exist_ok=True)
        write_user_config(self.root)
        self.git("init", "--quiet", str(self.source), cwd=self.root)
        self.git("commit", "--quiet", "--allow-empty", "-m", "first", cwd=self.source)
        first = self.git("rev-parse", "HEAD", cwd=self.source).strip()
        tree = self.git("rev-parse", "HEAD^{tree}", cwd=self.source).strip()
        unmerged = self.git("commit-tree", tree, "-p", first, "-m", "work that exists nowhere else",
                            cwd=self.source).strip()
        idea = self.git("hash-object", "-w", "--stdin", cwd=self.source, stdin="an idea\n").strip()
        with_idea = self.git("mktree", cwd=self.source, stdin=f"100644 blob {idea}\tidea.txt\n").strip()
        own_work = self.git("commit-tree", with_idea, "-p", first, "-m", "an idea", cwd=self.source).strip()
        refs = [f"create refs/heads/{name} {first}\n" for name in [*MERGED, DASH, CURRENT, "live"]]
        refs += [f"create refs/heads/{UNMERGED} {unmerged}\n", f"create refs/heads/{OWN_WORK} {own_work}\n"]
        self.git("update-ref", "--stdin", cwd=self.source, stdin="".join(refs))
        self.publish("--branches")
        # All branches at one commit would make the clone guess its HEAD.
        self.git("clone", "--quiet", "-b", "main", str(self.remote), str(self.work), cwd=self.root)
        tracked = [*GONE, "live"]
        self.git("update-ref", "--stdin",
                 stdin="".join(f"create refs/heads/{name} refs/remotes/origin/{name}\n" for name in tracked))
        set_upstreams(self.work, [(name, "origin", f"refs/heads/{name}") for name in tracked])
        # Never pushed, yet its subject reads like a gone upstream.
        local = self.git("commit-tree", tree, "-p", first, "-m", "[origin/local-only: gone] looks gone").strip()
        self.git("update-ref", "refs/heads/local-only", local)
        self.git("checkout", "--quiet", CURRENT)
        self.publish("main", "live")
        self.git("fetch", "--quiet", "--prune")

    def copy_to(self, root: Path) -> "Repositories":
        shutil.copytree(self.root, root, symlinks=True)
        copy = Repositories(root)
        point_origin_at(copy.work, copy.remote)
        return copy


@unittest.skipUnless(PROGRAM, "TWIGSWEEP names no program")
@unittest.skipUnless(REAL_GIT, "no git.exe for the Windows tests: tools/test-windows makes and names it")
class RealGit(unittest.TestCase):
    # A failure under Wine may not come again: all of it is shown.
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        if not Path(REAL_GIT, "git.exe").is_file():
            raise AssertionError(f"TWIGSWEEP_WINDOWS_GIT names no file: {os.environ['TWIGSWEEP_WINDOWS_GIT']}")
        cls._template_root = tempfile.TemporaryDirectory(prefix="twigsweep-wine-template-")
        cls.template = Repositories(Path(cls._template_root.name) / "repositories")
        cls.template.build()

    @classmethod
    def tearDownClass(cls):
        cls._template_root.cleanup()

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-wine-")
        self.addCleanup(folder.cleanup)
        self.repos = self.template.copy_to(Path(folder.name) / "repositories")
        self.search_path = windows_path(Path(REAL_GIT))

    def wine(self, command, stdin=b"", cwd=None):
        return run_windows_program(command, stdin, cwd or self.repos.work,
                                   wine_environment(self.repos.environment, self.search_path), self.repos.root)

    def run_program(self, *arguments, stdin=b"", cwd=None):
        return self.wine([PROGRAM, *arguments], stdin, cwd)

    def failure_of(self, *words: str) -> tuple[str, int]:
        """What git.exe says on standard error, and its status, when the
        command `words` fails, run in a throwaway copy of the clone."""
        with tempfile.TemporaryDirectory(prefix="twigsweep-wine-failure-") as folder:
            copy = Path(folder) / "work"
            shutil.copytree(self.repos.work, copy, symlinks=True)
            _, error, status = self.wine(["git.exe", *words], cwd=copy)
        self.assertNotEqual(status, 0)
        return error, status

    def refusal(self, name: str) -> str:
        """What git.exe says when it refuses to delete `name`, in its own words."""
        return self.failure_of("branch", "-d", "--", name)[0]

    def assertRemaining(self, deleted):
        everything = by_bytes([*GONE, "live", "local-only", "main"])
        self.assertEqual(self.repos.branches(), [name for name in everything if name not in deleted])

    def test_options_decide_before_any_git_runs(self):
        for arguments, output, error, status in [
            (["-h"], USAGE, "", 0),
            (["--info", "--show"], MANUAL, "", 0),
            (["--bad", "--help"], "", "Unkown Argument: --bad\n", 2),
            (["--h\u00e4llo"], "", "Unkown Argument: --h\u00e4llo\n", 2),
        ]:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.run_program(*arguments, cwd=self.repos.root), (output, error, status))

    def test_outside_a_work_tree_it_is_not_a_repository_and_without_git_git_is_missing(self):
        self.assertEqual(self.run_program("--show", cwd=self.repos.root), ("", NOT_A_REPOSITORY, 1))
        self.search_path = ""
        self.assertEqual(self.run_program("--show"), ("", 'Git could not be found or started: executable file "git" '
                                                           "not found in the executable search path\n", 1))

    def test_a_failed_fetch_ends_the_run(self):
        # A bundle whose pack is broken. (A remote that is no bundle makes
        # Git look for a shell, which Git 2.47 for Windows crashes without.)
        # What Git says, and its status, differ between Git versions.
        self.repos.remote.write_bytes(b"# v2 git bundle\n" + b"1" * 40 + b" refs/heads/main\n\nnot a pack\n")
        git_error, git_status = self.failure_of("fetch", "--prune")
        self.assertEqual(self.run_program("--show"),
                         ("Git fetch with prune...\n", git_error + f"Fetch failed: exit status {git_status}\n", 1))

    def test_lists_exactly_the_gone_branches_and_marks_the_checked_out_one(self):
        self.assertEqual(self.run_program("--show"), (listing(GONE, CURRENT), "", 0))

    def test_the_fetch_prunes_and_its_output_passes_through(self):
        self.repos.publish("main")
        self.assertEqual(self.run_program("--show"), (
            listing(by_bytes([*GONE, "live"]), CURRENT),
            f"From {self.repos.remote}\n - [deleted]         (none)     -> origin/live\n", 0))

    def test_nothing_gone(self):
        for name in GONE:
            self.repos.git("config", "--remove-section", f"branch.{name}")
        self.assertEqual(self.run_program(), ("Git fetch with prune...\nNo gone branches found.\n", "", 0))

    def test_all_deletes_every_name_as_one_word_and_reports_the_refusals_and_where_their_work_is(self):
        to_delete = [name for name in GONE if name != CURRENT]
        merged = [name for name in to_delete if name not in REFUSED]
        # Told from git.exe's history, its diffs and patch ids, through pipes.
        work = {UNMERGED: changes_in(UNMERGED, CURRENT), OWN_WORK: commits_not_in(OWN_WORK, 1, CURRENT)}
        expected = transcript(GONE, CURRENT, chosen=to_delete, git_said=self.repos.deleted(merged), refused=REFUSED,
                              work=[work[name] for name in REFUSED])
        refusals = "".join(self.refusal(name) for name in REFUSED)
        self.assertEqual(self.run_program(stdin=b"all\r\ny\r\n"), (expected, refusals, 0))
        self.assertRemaining(merged)

    def test_force_deletes_unmerged_work_too(self):
        to_delete = [name for name in GONE if name != CURRENT]
        expected = transcript(GONE, CURRENT, asked=False, chosen=to_delete, git_said=self.repos.deleted(to_delete))
        self.assertEqual(self.run_program("--all", "--force", stdin=b"y\n"), (expected, "", 0))
        self.assertRemaining(to_delete)

    def test_a_selection_of_a_few(self):
        chosen = [GONE[0], GONE[2], DASH]
        numbers = ",".join(str(GONE.index(name) + 1) for name in reversed(chosen))
        chosen = by_bytes(chosen)
        expected = transcript(GONE, CURRENT, chosen=chosen, git_said=self.repos.deleted(chosen))
        self.assertEqual(self.run_program(stdin=f"{numbers}\ny\n".encode()), (expected, "", 0))
        self.assertRemaining(chosen)

    def test_answers_that_delete_nothing(self):
        current = str(GONE.index(CURRENT) + 1)
        cases = [
            ("\n", ASK + CANCELLED, "", 0),
            ("", ASK, "Input failed: EOF\n", 1),
            ("99\n", ASK, f"Invalid selection: Range outside of 1..{len(GONE)}: 99\n", 2),
            ("1,x\n", ASK, "Invalid selection: Invalid Number: x\n", 2),
            (f"{current}\n", ASK + NOTHING, "", 0),
            ("1\nn\n", ASK + final_list([GONE[0]]) + CONFIRM + CANCELLED, "", 0),
        ]
        for answers, after_list, error, status in cases:
            with self.subTest(answers=answers):
                self.assertEqual(self.run_program(stdin=answers.encode()),
                                 (listing(GONE, CURRENT) + after_list, error, status))
                self.assertRemaining([])


if __name__ == "__main__":
    unittest.main()
