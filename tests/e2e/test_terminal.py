"""A person at a terminal: waits for each prompt, then types the answer."""

import os
import pty
import select
import time
import unittest

from repository import SandboxTest, listing, program


class Terminal:
    """The program on a pseudo-terminal."""

    def __init__(self, arguments, cwd, environment):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            command = program(*arguments)
            os.execve(command[0], command, environment)
        self.screen = b""

    def wait_for(self, text: str, timeout: float = 30) -> None:
        deadline = time.monotonic() + timeout
        while not self.screen.endswith(text.encode()):
            if time.monotonic() > deadline or not self._read(deadline - time.monotonic()):
                raise AssertionError(f"never saw {text!r}; screen: {self.screen!r}")

    def type(self, keys: str) -> None:
        os.write(self.fd, keys.encode())

    def finish(self, timeout: float = 30) -> int:
        deadline = time.monotonic() + timeout
        while self._read(deadline - time.monotonic()):
            pass
        os.close(self.fd)
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)

    def text(self) -> str:
        return self.screen.decode().replace("\r\n", "\n")

    def _read(self, timeout: float) -> bool:
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # the program has ended and closed the terminal
            return False
        self.screen += chunk
        return bool(chunk)


class TypedAnswers(SandboxTest):
    def test_a_person_selects_and_confirms(self):
        merged = ["Upper", "merged-b"]
        git_said = self.box.deleted(merged)
        terminal = Terminal([], self.box.work, self.box.environment)
        terminal.wait_for("Selection: ")
        terminal.type("4,1\r")
        terminal.wait_for("Really delete? (y/N): ")
        terminal.type("y\r")
        self.assertEqual(terminal.finish(), 0)
        # The terminal echoes what the person typed behind each prompt.
        self.assertEqual(terminal.text(),
                         listing() + "\nEnter your selection, e.g. 1,3-5 or all. Leave blank to cancel.\n"
                         "Selection: 4,1\n\nThe following branches will be deleted:\n  - Upper\n  - merged-b\n\n"
                         "Really delete? (y/N): y\n\nDeleting branches...\n"
                         + git_said + "Done.\n")
        self.assertNotIn("merged-b", self.box.branches())

    def test_a_person_changes_their_mind(self):
        terminal = Terminal(["--all"], self.box.work, self.box.environment)
        terminal.wait_for("Really delete? (y/N): ")
        terminal.type("n\r")
        self.assertEqual(terminal.finish(), 0)
        self.assertTrue(terminal.text().endswith("Really delete? (y/N): n\nCancelled, nothing was deleted.\n"))
        self.assertIn("merged-b", self.box.branches())


if __name__ == "__main__":
    unittest.main()
