"""twigsweep.exe under Wine, with a stand-in git.exe that answers from files."""

import os
import shutil
import tempfile
import unittest
from pathlib import Path

from repository import TIP, WHERE_WORK_IS, changes_in, commits_not_in
from tmux_pane import ENDED, Pane
from wine import WINE, WINE_DEADLINE, run_windows_program, windows_path, wine_environment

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
TIP_LISTING = ("for-each-ref_--format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)"
               "%00%(upstream)%00")
WORK_LISTING = ("for-each-ref_--format=%(refname)%00%(objectname)%00%(symref)%00%(upstream)%00%(upstream:remotename)"
                "%00%(HEAD)%00")

# A tiny history, for where the work of refused branches is: "current" is
# one commit on the root, COMMIT; "old" one commit with the same change (a
# rebase merge); "Upper" two commits of its own.
CURRENT, OLD, UPPER_1, UPPER_2 = "2b3c4d5e" * 5, "3c4d5e6f" * 5, "4d5e6f7a" * 5, "5e6f7a8b" * 5
HISTORY = {"current": CURRENT, "old": OLD, "Upper": UPPER_2}


def diff(file: str) -> str:
    """Git's diff of a commit that adds `file`, holding its name."""
    return (f"diff --git a/{file} b/{file}\nnew file mode 100644\nindex 0000000..1234567\n--- /dev/null\n"
            f"+++ b/{file}\n@@ -0,0 +1 @@\n+{file}\n")


# Each change the program asks about, as git diff-tree shows it, and the
# patch ids git patch-id --stable gives them: old's change is current's.
DIFFS = (f"{UPPER_2}\n{diff('h')}{UPPER_1}\n{diff('g')}{OLD}\n{diff('f')}{CURRENT}\n{diff('f')}"
         f"{UPPER_2}\n{diff('g')}{diff('h')}{OLD}\n{diff('f')}")
PATCH_F, PATCH_G, PATCH_H, PATCH_GH = "f0f0f0f0" * 5, "a1a1a1a1" * 5, "b2b2b2b2" * 5, "c3c3c3c3" * 5
PATCH_IDS = "".join(f"{patch} {commit}\n" for patch, commit in [
    (PATCH_H, UPPER_2), (PATCH_G, UPPER_1), (PATCH_F, OLD), (PATCH_F, CURRENT), (PATCH_GH, UPPER_2), (PATCH_F, OLD)])


def tip_listing(names, moved=(), at=None):
    """The local branches `names` as the program's listing of them reads,
    each at its commit in `at` (COMMIT by default), the `moved` ones at
    another commit."""
    commits = {name: MOVED if name in moved else (at or {}).get(name, COMMIT) for name in names}
    return "".join(f"refs/heads/{name}\0{commit}\0{commit[:7]}\0\0\0\0\r\n" for name, commit in commits.items())


MISSING_GIT = 'Git could not be found or started: executable file "git" not found in the executable search path\n'


@unittest.skipUnless(PROGRAM and FAKE_GIT, "TWIGSWEEP and FAKE_GIT name no programs")
class WindowsRuns(unittest.TestCase):
    # A failure under Wine may not come again: all of it is shown.
    maxDiff = None

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-windows-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        self.work = self.root / "work"
        self.bin = self.root / "bin"
        (self.work / "fake-git").mkdir(parents=True)
        self.bin.mkdir()
        shutil.copy(FAKE_GIT, self.bin / "git.exe")
        self.answer("rev-parse_--git-dir", out="true\n")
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

    def refs(self, gone, live=(), moved=(), at=None):
        """Git's refs: `gone` branches track upstreams that no longer exist,
        `live` ones existing upstreams; each points at its commit in `at`
        (COMMIT by default) when they are listed, and the `moved` ones at
        another when they are read again; after the deletions, none is left."""
        commit = {name: (at or {}).get(name, COMMIT) for name in [*gone, *live]}
        # "current" is this work tree's HEAD, as symbolic-ref answers.
        lines = [f"refs/heads/{name}\0refs/remotes/origin/{name}\0{commit[name]}\0\0"
                 f"{'/w/current' if name == 'current' else ''}\0{'*' if name == 'current' else ' '}\0\n"
                 for name in [*gone, *live]]
        lines += [f"refs/remotes/origin/{name}\0\0{commit[name]}\0\0\0 \0\n" for name in live]
        self.answer(REF_LISTING, out="".join(lines))
        self.answer(TIP_LISTING, out=tip_listing([*gone, *live], moved, at))
        self.remaining([], at)

    def remaining(self, names, at=None):
        """The local branches after the deletions: the listing's second call."""
        self.answer(TIP_LISTING, out=tip_listing(names, at=at), call=2)

    def tiny_history(self):
        """Git answers as in the tiny HISTORY, in which Git refuses to delete
        Upper and old: asked where their work is, its answers say that old's
        change is current's already and that Upper has two commits of its own."""
        names = ["Upper", "current", "main", "old"]
        marks = {name: "*" if name == "current" else " " for name in names}
        self.answer("branch_-vv", out="".join(f"{marks[name]} {name} {HISTORY.get(name, COMMIT)[:7]} "
                                              f"[origin/{name}{'' if name == 'main' else ': gone'}] Work\r\n"
                                              for name in names))
        self.refs(["Upper", "current", "old"], live=["main"], at=HISTORY)
        self.remaining(["Upper", "old"], HISTORY)
        self.answer("branch_-d", err="error: not fully merged\n", status=1)
        self.answer(WORK_LISTING, out="".join(
            f"refs/heads/{name}\0{HISTORY.get(name, COMMIT)}\0\0refs/remotes/origin/{name}\0origin\0{marks[name]}\0\n"
            for name in names) + f"refs/remotes/origin/main\0{COMMIT}\0\0\0\0 \0\n")
        self.answer("rev-parse_--verify", out=f"{CURRENT}\n")
        # The refused branches' commits that current lacks, then current's newest.
        self.answer("rev-list_--parents", out=f"{UPPER_2} {UPPER_1}\n{UPPER_1} {COMMIT}\n{OLD} {COMMIT}\n", call=1)
        self.answer("rev-list_--parents", out=f"{CURRENT} {COMMIT}\n{COMMIT}\n", call=2)
        self.answer("diff-tree_--stdin", out=DIFFS)
        self.answer("patch-id_--stable", out=PATCH_IDS)

    def inputs(self):
        """What each call of the stand-in read on its standard input, by the
        name of the file that holds it, for the calls whose input was a pipe."""
        return {path.name: path.read_text(encoding="utf-8") for path in (self.work / "fake-git").glob("*.input")}

    def run_program(self, *arguments, stdin=b"", path=None):
        environment = wine_environment(dict(os.environ), windows_path(self.bin) if path is None else path)
        return run_windows_program([PROGRAM, *arguments], stdin, self.work, environment, self.work)

    def git_calls(self):
        log = self.work / "fake-git.log"
        return log.read_text(encoding="utf-8").splitlines() if log.exists() else []

    def test_lists_gone_branches_and_marks_the_checked_out_one(self):
        self.assertEqual(self.run_program("--show"),
                         (HEADING + "   1) Upper\n   2) current  (current branch, skipped)\n   3) old\n", "", 0))
        self.assertEqual(self.git_calls(), [
            "[-c][color.branch=never][rev-parse][--git-dir][--git-common-dir][--is-inside-work-tree]",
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

    def test_a_refused_deletion_is_reported_with_where_its_work_is(self):
        self.tiny_history()
        output, error, status = self.run_program("--all", stdin=b"y\n")
        self.assertEqual((error, status), ("error: not fully merged\nerror: not fully merged\n", 0))
        self.assertTrue(output.endswith("\nDone, but these branches could not be deleted:\nUpper\nold\n" + TIP
                                        + WHERE_WORK_IS + commits_not_in("Upper", 2, "current")
                                        + changes_in("old", "current")), output)
        # Through pipes, whole: the tips to walk from, the changes to show,
        # and git diff-tree's answer as it stands.
        self.assertEqual(self.inputs(), {
            "rev-list_--parents.1.input": f"{UPPER_2}\n{OLD}\n^{CURRENT}\n",
            "diff-tree_--stdin.1.input": f"{UPPER_2}\n{UPPER_1}\n{OLD}\n{CURRENT}\n"
                                         f"{UPPER_2} {COMMIT}\n{OLD} {COMMIT}\n",
            "patch-id_--stable.1.input": DIFFS,
        })

    def test_where_refused_work_is_left_out_when_git_cannot_tell(self):
        cases = [
            # (the command, how it ends, the program's line)
            ("patch-id_--stable", 128, "git patch-id --stable failed: exit status 128"),
            ("diff-tree_--stdin", 0xC0000005,
             "git diff-tree --stdin -p --binary --always --no-renames failed: exit status 0xc0000005"),
        ]
        for key, ended, said in cases:
            with self.subTest(key=key):
                self.setUp()
                self.tiny_history()
                self.answer(key, status=ended)
                output, error, status = self.run_program("--all", stdin=b"y\n")
                self.assertEqual((error, status), ("error: not fully merged\nerror: not fully merged\n"
                                                   f"Could not tell where their work is: {said}\n", 0))
                self.assertTrue(output.endswith("\nDone, but these branches could not be deleted:\nUpper\nold\n" + TIP),
                                output)

    def test_a_git_that_crashed_is_named_and_its_branch_checked(self):
        # 0xC0000005, an access violation: Git did not run to its end, and
        # may or may not have deleted the branch before it stopped.
        self.answer("branch_-d", status=0xC0000005)
        self.remaining(["old"])
        output, error, status = self.run_program("--all", stdin=b"y\n")
        self.assertEqual((error, status), ("Failed to run git branch -d -- Upper: exit status 0xc0000005\n"
                                           "Failed to run git branch -d -- old: exit status 0xc0000005\n", 0))
        self.assertTrue(output.endswith("\nDone, but these branches could not be deleted:\nold\n"), output)
        self.assertEqual(self.git_calls()[-1], f"[-c][color.branch=never][{TIP_LISTING.replace('_', '][', 1)}]")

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
             "git rev-parse --git-dir --git-common-dir --is-inside-work-tree failed: exit status 128\n", 1),
        ]
        for out, err, status, shown, ended in cases:
            with self.subTest(out=out, err=err, status=status):
                self.answer("rev-parse_--git-dir", out=out, err=err, status=status)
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
        pane = Pane([WINE, PROGRAM, "--all"], self.work, environment, deadline=WINE_DEADLINE)
        self.addCleanup(pane.close)
        pane.answer("Really delete? (y/N):", "y", "Enter")
        pane.answer("holding on", "C-c")
        lines = [line for line in pane.wait_for(ENDED).split("\n") if line.strip(" ")]
        self.assertEqual(lines[lines.index("Deleting branches..."):], [
            "Deleting branches...", "holding on",
            "Failed to run git branch -d -- Upper: exit status 0xc000013a",
            "Interrupted, these branches were not deleted:", "Upper", "old", "Not attempted: 1 of them.",
            ENDED + "130"])
        self.assertEqual([call for call in self.git_calls() if call.startswith("[branch]")], ["[branch][-d][--][Upper]"])


if __name__ == "__main__":
    unittest.main()
