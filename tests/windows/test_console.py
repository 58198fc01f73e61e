"""twigsweep.exe at a real console: Wine gives a program started on a terminal
(here a tmux pane) a console, so the list and prompts go through
WriteConsoleW and the answers through ReadConsoleW, as on Windows."""

import tempfile
import unittest
from pathlib import Path

from test_real_git import CURRENT, GONE, PROGRAM, REAL_GIT, Repositories
from tmux_pane import ENDED, Pane
from wine import WINE, WINE_DEADLINE, windows_path, wine_environment

@unittest.skipUnless(PROGRAM, "TWIGSWEEP names no program")
@unittest.skipUnless(REAL_GIT, "no git.exe for the Windows tests: tools/test-windows makes and names it")
class Console(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-console-")
        self.addCleanup(folder.cleanup)
        self.repos = Repositories(Path(folder.name) / "repositories")
        self.repos.build()
        environment = wine_environment(self.repos.environment, windows_path(Path(REAL_GIT)))
        # Windows has no job control: Ctrl+Z must reach the program as a
        # character instead of suspending it, as the terminal would.
        self.pane = Pane([WINE, PROGRAM], self.repos.work, environment, before="stty susp undef; ",
                         deadline=WINE_DEADLINE)
        self.addCleanup(self.pane.close)

    def lines(self, screen: str) -> list[str]:
        # Only ASCII spaces are padding here: a name may end in U+3000.
        return [line.rstrip(" ") for line in screen.split("\n") if line.strip(" ")]

    def test_a_person_selects_and_confirms_at_the_console(self):
        name = "feature/\u00fcn\u00ef"
        number = GONE.index(name) + 1
        short = self.repos.git("rev-parse", "--short", f"refs/heads/{name}").strip()
        self.pane.answer("Selection:", str(number), "Enter")
        self.pane.answer("Really delete? (y/N):", "y", "Enter")
        lines = self.lines(self.pane.wait_for(ENDED))
        listed = [f"  {n:2d}) {branch}{'  (current branch, skipped)' if branch == CURRENT else ''}"
                  for n, branch in enumerate(GONE, start=1)]
        expected_in_order = [
            "Git fetch with prune...", "Local branches found with a deleted remote (gone):", *listed,
            "Enter your selection, e.g. 1,3-5 or all. Leave blank to cancel.", f"Selection: {number}",
            "The following branches will be deleted:", f"  - {name}", "Really delete? (y/N): y",
            "Deleting branches...", f"Deleted branch {name} (was {short}).", "Done.", ENDED + "0"]
        # Git may add a note of its own about the console's font.
        self.assertEqual([line for line in lines if line in expected_in_order], expected_in_order)
        self.assertNotIn(name, self.repos.branches())

    def test_ctrl_z_then_enter_ends_the_input(self):
        self.pane.answer("Selection:", "C-z", "Enter")
        lines = self.lines(self.pane.wait_for(ENDED))
        self.assertEqual(lines[-2:], ["Input failed: EOF", ENDED + "1"])
        self.assertEqual(len(self.repos.branches()), len(GONE) + 3)


if __name__ == "__main__":
    unittest.main()
