"""A program in a tmux pane: a real terminal that tests type into and read
back as a screen."""

import shlex
import subprocess
import time
import uuid
from pathlib import Path
from typing import Callable

from repository import TEXT_DEADLINE, no_hang_yet, ran_out

ENDED = "the program ended with status "


class Pane:
    """Runs `command` alone in a pane of a tmux server of its own, with only
    `environment`; `before` is shell text run first in the pane. When the
    command ends the pane shows ENDED and its status. Each wait for a text
    ends after `deadline` seconds."""

    def __init__(self, command: list[str], cwd: Path, environment: dict, before: str = "",
                 deadline: float = TEXT_DEADLINE):
        no_hang_yet()
        self.deadline = deadline
        self.server = ["tmux", "-u", "-f", "/dev/null", "-L", f"twigsweep-{uuid.uuid4().hex}"]
        settings = " ".join(f"{key}={shlex.quote(value)}" for key, value in environment.items())
        script = f"{before}env -i {settings} {shlex.join(command)}; echo '{ENDED}'$?; sleep 600"
        subprocess.run([*self.server, "new-session", "-d", "-x", "160", "-y", "60", "-c", str(cwd), script],
                       check=True)

    def screen(self) -> str:
        """The pane's text; tmux drops the spaces at the end of each line."""
        return subprocess.run([*self.server, "capture-pane", "-p", "-J"], capture_output=True, text=True,
                              check=True).stdout

    def wait_until(self, shown: Callable[[str], bool], what: str) -> str:
        deadline = time.monotonic() + self.deadline
        while not shown(screen := self.screen()):
            if time.monotonic() > deadline:
                raise ran_out(f"waited {self.deadline} s for {what}; screen:\n{screen}")
            time.sleep(0.1)
        return screen

    def wait_for(self, text: str) -> str:
        return self.wait_until(lambda screen: text in screen, repr(text))

    def answer(self, prompt: str, *keys: str) -> None:
        """Types `keys` once the screen shows `prompt`, never before."""
        self.wait_for(prompt)
        self.type(*keys)

    def type(self, *keys: str) -> None:
        subprocess.run([*self.server, "send-keys", *keys], check=True)

    def close(self) -> None:
        subprocess.run([*self.server, "kill-server"], check=False, capture_output=True)
