"""A person at a terminal: waits for each prompt, then types the answer."""

import os
import pty
import select
import signal
import time
import unittest

from repository import RUN_DEADLINE, TEXT_DEADLINE, SandboxTest, listing, no_hang_yet, program, ran_out


class Terminal:
    """The program on a pseudo-terminal; each wait for what it shows, and
    for its end, has a deadline."""

    def __init__(self, arguments, cwd, environment):
        no_hang_yet()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            command = program(*arguments)
            os.execve(command[0], command, environment)
        self.screen = b""

    def wait_for(self, text: str) -> None:
        deadline = time.monotonic() + TEXT_DEADLINE
        while not self.screen.endswith(text.encode()):
            if not self._read(deadline - time.monotonic()):
                self._end(deadline)
                raise ran_out(f"waited {TEXT_DEADLINE} s for {text!r}; screen: {self.screen!r}")

    def answer(self, prompt: str, keys: str) -> None:
        """Types `keys` once the screen ends with `prompt`, never before."""
        self.wait_for(prompt)
        os.write(self.fd, keys.encode())

    def finish(self) -> int:
        deadline = time.monotonic() + RUN_DEADLINE
        while self._read(deadline - time.monotonic()):
            pass
        ended = self._end(deadline)
        if ended is None:
            raise ran_out(f"the program did not end within {RUN_DEADLINE} s; screen: {self.screen!r}")
        return ended

    def _end(self, deadline: float) -> int | None:
        """Closes the terminal and reaps the program: its status, or None
        when it had not ended by `deadline` (time.monotonic) and was killed.
        The terminal's end comes a moment before the program's."""
        os.close(self.fd)
        while (reaped := os.waitpid(self.pid, os.WNOHANG))[0] == 0:
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                return None
            time.sleep(0.05)
        return os.waitstatus_to_exitcode(reaped[1])

    def text(self) -> str:
        return self.screen.decode().replace("\r\n", "\n")

    def _read(self, timeout: float) -> bool:
        """Whether more came within `timeout`; False at the end."""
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
        terminal.answer("Selection: ", "4,1\r")
        terminal.answer("Really delete? (y/N): ", "y\r")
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
        terminal.answer("Really delete? (y/N): ", "n\r")
        self.assertEqual(terminal.finish(), 0)
        self.assertTrue(terminal.text().endswith("Really delete? (y/N): n\nCancelled, nothing was deleted.\n"))
        self.assertIn("merged-b", self.box.branches())


if __name__ == "__main__":
    unittest.main()
