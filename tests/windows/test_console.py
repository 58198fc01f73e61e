"""twigsweep.exe at a real console: Wine gives a program started on a terminal
(here a tmux pane) a console, so the list and prompts go through
WriteConsoleW and the answers through ReadConsoleW, as on Windows."""

import shlex
import subprocess
import tempfile
import time
import unittest
import uuid
from pathlib import Path

from test_real_git import CURRENT, GONE, PROGRAM, REAL_GIT, Repositories
from wine import WINE, windows_path, wine_environment

ENDED = "twigsweep ended with status "


class Pane:
    """A program running in a tmux pane of its own server, read as a screen."""

    def __init__(self, command: list[str], cwd: Path, environment: dict):
        self.server = ["tmux", "-u", "-f", "/dev/null", "-L", f"twigsweep-{uuid.uuid4().hex}"]
        settings = " ".join(f"{key}={shlex.quote(value)}" for key, value in environment.items())
        # Windows has no job control: Ctrl+Z must reach the program as a
        # character instead of suspending it, as the terminal would.
        script = f"stty susp undef; env -i {settings} {shlex.join(command)}; echo '{ENDED}'$?; sleep 600"
        subprocess.run([*self.server, "new-session", "-d", "-x", "160", "-y", "60", "-c", str(cwd), script],
                       check=True)

    def screen(self) -> str:
        """The pane's text; tmux drops the spaces at the end of each line."""
        done = subprocess.run([*self.server, "capture-pane", "-p", "-J", "-S", "-"], capture_output=True,
                              text=True, check=True)
        return done.stdout

    def wait_for(self, text: str, timeout: float = 60) -> str:
        deadline = time.monotonic() + timeout
        while text not in (screen := self.screen()):
            if time.monotonic() > deadline:
                raise AssertionError(f"never saw {text!r}; screen:\n{screen}")
            time.sleep(0.1)
        return screen

    def type(self, *keys: str) -> None:
        subprocess.run([*self.server, "send-keys", *keys], check=True)

    def close(self) -> None:
        subprocess.run([*self.server, "kill-server"], check=False, capture_output=True)


@unittest.skipUnless(PROGRAM and REAL_GIT, "TWIGSWEEP and REAL_GIT name no programs")
class Console(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-console-")
        self.addCleanup(folder.cleanup)
        self.repos = Repositories(Path(folder.name) / "repositories")
        self.repos.build()
        environment = wine_environment(self.repos.environment, windows_path(Path(REAL_GIT)))
        self.pane = Pane([WINE, PROGRAM], self.repos.work, environment)
        self.addCleanup(self.pane.close)

    def lines(self, screen: str) -> list[str]:
        # Only ASCII spaces are padding here: a name may end in U+3000.
        return [line.rstrip(" ") for line in screen.split("\n") if line.strip(" ")]

    def test_a_person_selects_and_confirms_at_the_console(self):
        name = "feature/\u00fcn\u00ef"
        number = GONE.index(name) + 1
        short = self.repos.git("rev-parse", "--short", f"refs/heads/{name}").strip()
        self.pane.wait_for("Selection:")
        self.pane.type(str(number), "Enter")
        self.pane.wait_for("Really delete? (y/N):")
        self.pane.type("y", "Enter")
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
        self.pane.wait_for("Selection:")
        self.pane.type("C-z", "Enter")
        lines = self.lines(self.pane.wait_for(ENDED))
        self.assertEqual(lines[-2:], ["Input failed: EOF", ENDED + "1"])
        self.assertEqual(len(self.repos.branches()), len(GONE) + 3)


if __name__ == "__main__":
    unittest.main()
