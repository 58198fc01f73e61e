"""twigsweep.exe under Wine, with a stand-in git.exe that answers from files."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from tmux_pane import ENDED, Pane
from wine import WINE, windows_path, wine_environment

PROGRAM = os.environ.get("TWIGSWEEP", "")
FAKE_GIT = os.environ.get("FAKE_GIT", "")

LISTING = ("  Upper   1a2b3c4 [origin/Upper: gone] Merged\r\n"
           "* current 1a2b3c4 [origin/current: gone] Here\r\n"
           "  main    1a2b3c4 [origin/main] Release\r\n"
           "  old     1a2b3c4 [origin/old: gone] Done\r\n")
NO_REPOSITORY = "Error: This is not a Git repository (or you are not inside the working tree).\n"
HEADING = "Git fetch with prune...\n\nLocal branches found with a deleted remote (gone):\n\n"
COMMIT = "1a2b3c4d" * 5
MOVED = "9f8e7d6c" * 5
REF_LISTING = "for-each-ref_--format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00"
TIP_LISTING = "for-each-ref_--format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00"


def tip_listing(names, moved=()):
    """The local branches `names` as the program's listing of them reads,
    the `moved` ones at another commit."""
    return "".join(f"refs/heads/{name}\0{MOVED if name in moved else COMMIT}\0"
                   f"{(MOVED if name in moved else COMMIT)[:7]}\0\0\0\r\n" for name in names)


MISSING_GIT = 'Git could not be found or started: executable file "git" not found in the executable search path\n'


@unittest.skipUnless(PROGRAM and FAKE_GIT, "TWIGSWEEP and FAKE_GIT name no programs")
class WindowsRuns(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-windows-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        self.work = self.root / "work"
        self.bin = self.root / "bin"
        (self.work / "fake-git").mkdir(parents=True)
        self.bin.mkdir()
        shutil.copy(FAKE_GIT, self.bin / "git.exe")
        self.answer("rev-parse_--is-inside-work-tree", out="true\n")
        self.answer("branch_-vv", out=LISTING)
        self.refs(["Upper", "current", "old"], live=["main"])
        self.answer("symbolic-ref_--quiet", out="refs/heads/current\r\n")

    def answer(self, key, out="", err="", status=0, call=None):
        """What the stand-in answers for `key`: at every call, or at the
        `call`th (from 1) alone."""
        base = str(self.work / "fake-git" / key.translate(str.maketrans('<>:"/\\|?*', "-" * 9)))
        if call is not None:
            base += f".{call}"
        Path(base + ".out").write_bytes(out.encode())
        Path(base + ".err").write_bytes(err.encode())
        Path(base + ".status").write_text(str(status))

    def refs(self, gone, live=(), moved=()):
        """Git's refs: `gone` branches track upstreams that no longer exist,
        `live` ones existing upstreams; all point at one commit when they are
        listed, and the `moved` ones at another when they are read again;
        after the deletions, none is left."""
        lines = [f"refs/heads/{name}\0refs/remotes/origin/{name}\0{COMMIT}\0\0\0 \0\n" for name in [*gone, *live]]
        lines += [f"refs/remotes/origin/{name}\0\0{COMMIT}\0\0\0 \0\n" for name in live]
        self.answer(REF_LISTING, out="".join(lines))
        self.answer(TIP_LISTING, out=tip_listing([*gone, *live], moved))
        self.remaining([])

    def remaining(self, names):
        """The local branches after the deletions: the listing's second call."""
        self.answer(TIP_LISTING, out=tip_listing(names), call=2)

    def run_program(self, *arguments, stdin=b"", path=None):
        environment = wine_environment(dict(os.environ), windows_path(self.bin) if path is None else path)
        done = subprocess.run([WINE, PROGRAM, *arguments], cwd=self.work, input=stdin, env=environment,
                              capture_output=True, timeout=120, check=False)
        return done.stdout.decode(), done.stderr.decode(), done.returncode

    def git_calls(self):
        log = self.work / "fake-git.log"
        return log.read_text(encoding="utf-8").splitlines() if log.exists() else []

    def test_lists_gone_branches_and_marks_the_checked_out_one(self):
        self.assertEqual(self.run_program("--show"),
                         (HEADING + "   1) Upper\n   2) current  (current branch, skipped)\n   3) old\n", "", 0))
        self.assertEqual(self.git_calls(), [
            "[-c][color.branch=never][rev-parse][--is-inside-work-tree]",
            "[fetch][--prune]",
            "[-c][color.branch=never][branch][-vv]",
            "[-c][color.branch=never][for-each-ref][--format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00]",
            "[-c][color.branch=never][symbolic-ref][--quiet][HEAD]",
        ])

    def test_a_failed_fetch_ends_the_run(self):
        self.answer("fetch_--prune", err="fatal: no remote\n", status=1)
        self.assertEqual(self.run_program("--show"),
                         ("Git fetch with prune...\n", "fatal: no remote\nFetch failed: exit status 1\n", 1))

    def test_a_large_exit_status_reads_in_hexadecimal(self):
        self.answer("branch_-vv", status=65536)
        self.assertEqual(self.run_program("--show"), (
            "Git fetch with prune...\n",
            "Failed to run git branch -vv: git branch -vv failed: exit status 0x10000\n", 1))

    def test_every_name_reaches_git_as_one_word(self):
        names = ['say"hi', 'back\\"slash', "trail\\", "gr\u00fcn", "-evil"]
        self.answer("branch_-vv", out="".join(f"  {name} 1a2b3c4 [origin/x: gone]\n" for name in names))
        self.refs(names)
        output, error, status = self.run_program(stdin=b"all\ny\n")
        self.assertEqual((error, status), ("", 0))
        self.assertTrue(output.endswith("Deleting branches...\nDone.\n"), output)
        deletions = [call for call in self.git_calls() if call.startswith("[branch][-d]")]
        expected = [f"[branch][-d][--][{name}]" for name in sorted(names, key=lambda n: n.encode())]
        self.assertEqual(deletions, expected)

    def test_force_deletes_with_capital_d(self):
        output, _, status = self.run_program("--all", "--force", stdin=b"y\n")
        self.assertEqual(status, 0)
        self.assertEqual([call for call in self.git_calls() if call.startswith("[branch][-D]")],
                         ["[branch][-D][--][Upper]", "[branch][-D][--][old]"])

    def test_a_whole_dialogue_with_piped_answers(self):
        self.answer("branch_-d", out="Deleted branch old (was 1a2b3c4).\n")
        self.assertEqual(self.run_program(stdin=b"3\r\ny\r\n"), (
            HEADING + "   1) Upper\n   2) current  (current branch, skipped)\n   3) old\n"
            "\nEnter your selection, e.g. 1,3-5 or all. Leave blank to cancel.\nSelection: "
            "\nThe following branches will be deleted:\n  - old\n\nReally delete? (y/N): "
            "\nDeleting branches...\nDeleted branch old (was 1a2b3c4).\nDone.\n", "", 0))

    def test_a_refused_deletion_is_reported(self):
        self.answer("branch_-d", err="error: not fully merged\n", status=1)
        self.remaining(["Upper", "old"])
        output, error, status = self.run_program("--all", stdin=b"y\n")
        self.assertEqual((error, status), ("error: not fully merged\nerror: not fully merged\n", 0))
        self.assertTrue(output.endswith("\nDone, but these branches could not be deleted:\nUpper\nold\n"
                                        "Tip: without --force, Git only deletes branches it considers safe.\n"))

    def test_a_git_that_crashed_is_named_and_its_branch_checked(self):
        # 0xC0000005, an access violation: Git did not run to its end, and
        # may or may not have deleted the branch before it stopped.
        self.answer("branch_-d", status=0xC0000005)
        self.remaining(["old"])
        output, error, status = self.run_program("--all", stdin=b"y\n")
        self.assertEqual((error, status), ("Failed to run git branch -d -- Upper: exit status 0xc0000005\n"
                                           "Failed to run git branch -d -- old: exit status 0xc0000005\n", 0))
        self.assertTrue(output.endswith("\nDone, but these branches could not be deleted:\nold\n"), output)
        self.assertEqual(self.git_calls()[-1], f"[-c][color.branch=never][{TIP_LISTING.replace('_', '][', 1)}][refs/heads/]")

    def test_a_branch_that_moved_after_it_was_listed_is_not_handed_to_git(self):
        self.refs(["Upper", "current", "old"], live=["main"], moved=["old"])
        self.remaining(["old"])
        output, error, status = self.run_program("--all", "--force", stdin=b"y\n")
        self.assertEqual((error, status), (f"Not deleted: old changed since it was listed (now at {MOVED[:7]}).\n", 0))
        self.assertTrue(output.endswith("\nDone, but these branches could not be deleted:\nold\n"), output)
        self.assertEqual([call for call in self.git_calls() if "[branch][-D]" in call], ["[branch][-D][--][Upper]"])

    def test_the_work_tree_answer_is_read_apart_from_gits_complaints(self):
        cases = [
            # (what Git writes, its status, what the user sees, the program's status)
            ("true\n", "trace: done\n", 0, "", 0),
            ("", "true\n", 0, NO_REPOSITORY, 1),
            ("true\n", "", 1, NO_REPOSITORY, 1),
            ("", "fatal: not a git repository: C:/moved/.git\n", 128,
             "fatal: not a git repository: C:/moved/.git\nCould not tell whether this is a Git work tree: "
             "git rev-parse --is-inside-work-tree failed: exit status 128\n", 1),
        ]
        for out, err, status, shown, ended in cases:
            with self.subTest(out=out, err=err, status=status):
                self.answer("rev-parse_--is-inside-work-tree", out=out, err=err, status=status)
                _, error, exit_status = self.run_program("--show")
                self.assertEqual((error, exit_status), (shown, ended))

    def test_a_git_in_the_current_folder_is_never_started(self):
        shutil.move(self.bin / "git.exe", self.work / "git.exe")
        relative = ('Git could not be found or started: executable file "git" found first through the relative '
                    'search path entry for .\\git.exe, which is never started, so the search stops there\n')
        for path in ["", ".", f".;{windows_path(self.root / 'empty')}"]:
            with self.subTest(path=path):
                self.assertEqual(self.run_program("--show", path=path), ("", relative, 1))
                self.assertEqual(self.git_calls(), [])

    def test_a_git_cmd_is_never_started(self):
        (self.bin / "git.exe").unlink()
        marker = self.root / "cmd-ran"
        (self.bin / "git.cmd").write_text(f"@echo off\r\necho ran > {windows_path(marker)}\r\necho true\r\n")
        self.assertEqual(self.run_program("--show"), ("", MISSING_GIT, 1))
        self.assertFalse(marker.exists())

    def test_an_unknown_argument_is_shown_as_typed(self):
        self.assertEqual(self.run_program("--h\u00e4llo"), ("", "Unkown Argument: --h\u00e4llo\n", 2))
        self.assertEqual(self.git_calls(), [])

    def test_ctrl_c_while_git_deletes_leaves_a_true_report(self):
        # At a console (a tmux pane, to which Wine gives one), Ctrl-C
        # reaches the program and the Git it waits for, which stops.
        self.answer("branch_-d", out="Deleted branch x.\n")
        (self.work / "fake-git" / "branch_-d.hold").write_text("holding on\n")
        self.remaining(["Upper", "old"])
        environment = wine_environment(dict(os.environ), windows_path(self.bin))
        pane = Pane([WINE, PROGRAM, "--all"], self.work, environment)
        self.addCleanup(pane.close)
        pane.wait_for("Really delete? (y/N):")
        pane.type("y", "Enter")
        pane.wait_for("holding on")
        pane.type("C-c")
        lines = [line for line in pane.wait_for(ENDED).split("\n") if line.strip(" ")]
        self.assertEqual(lines[lines.index("Deleting branches..."):], [
            "Deleting branches...", "holding on",
            "Failed to run git branch -d -- Upper: exit status 0xc000013a",
            "Interrupted. Not attempted: old",
            "Done, but these branches could not be deleted:", "Upper", "old", ENDED + "130"])
        self.assertEqual([call for call in self.git_calls() if call.startswith("[branch]")], ["[branch][-d][--][Upper]"])


if __name__ == "__main__":
    unittest.main()
