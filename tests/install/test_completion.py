"""Tab completion in bash, zsh and fish, installed by `cmake --install` into a
folder of its own, for `twigsweep` and for `git twigsweep`."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
import uuid
from pathlib import Path

BUILD = Path(os.environ.get("TWIGSWEEP_BUILD_DIR", ""))
OPTIONS = ["--all", "--force", "--help", "--info", "--show"]


@unittest.skipUnless(BUILD.name, "TWIGSWEEP_BUILD_DIR names no build")
class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._root = tempfile.TemporaryDirectory(prefix="twigsweep-completion-")
        cls.root = Path(cls._root.name)
        cls.prefix = cls.root / "prefix"
        installed = subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(cls.prefix)],
                                   capture_output=True, text=True, check=False)
        assert installed.returncode == 0, installed.stderr
        # What a user with this prefix has: its programs on PATH, its data
        # folder among the shells' data folders, a home of their own.
        cls.environment = {
            "PATH": f"{cls.prefix / 'bin'}:{os.environ['PATH']}",
            "HOME": str(cls.root),
            "XDG_DATA_DIRS": f"{cls.prefix / 'share'}:/usr/share",
            "LANG": "C.UTF-8",
            "TERM": "xterm",
        }

    @classmethod
    def tearDownClass(cls):
        cls._root.cleanup()

    def assertOffers(self, offered: list[str], expected: list[str]):
        self.assertEqual(sorted(word.strip() for word in offered), sorted(expected))

    def test_bash(self):
        script = Path(__file__).with_name("complete.bash")
        for words, expected in [(["twigsweep", "--"], OPTIONS), (["twigsweep", "-"], OPTIONS + ["-h"]),
                                (["git", "twigsweep", "--"], OPTIONS), (["git", "twigsweep", "--f"], ["--force"]),
                                (["git", "twigsw"], ["twigsweep"])]:
            with self.subTest(words=words):
                done = subprocess.run(["bash", "--norc", "--noprofile", str(script), *words], env=self.environment,
                                      capture_output=True, text=True, check=False)
                self.assertEqual(done.stderr, "")
                self.assertOffers(done.stdout.splitlines(), expected)

    def test_fish(self):
        for line, expected in [("twigsweep --", OPTIONS), ("git twigsweep --", OPTIONS),
                               ("git twigsweep --f", ["--force"]), ("git twigsw", ["twigsweep"])]:
            with self.subTest(line=line):
                done = subprocess.run(["fish", "-c", f"complete -C '{line}'"], env=self.environment,
                                      capture_output=True, text=True, check=False)
                self.assertEqual(done.stderr, "")
                self.assertOffers([offer.split("\t")[0] for offer in done.stdout.splitlines()], expected)

    def test_zsh(self):
        # zsh lists the matches below the line when Tab is pressed in a real
        # terminal; tmux is that terminal.
        server = ["tmux", "-u", "-f", "/dev/null", "-L", f"twigsweep-{uuid.uuid4().hex}"]
        rc = self.root / "zshrc"
        rc.write_text(f"fpath=({self.prefix / 'share' / 'zsh' / 'site-functions'} $fpath)\n"
                      "autoload -U compinit && compinit -u -D\nPS1='%% '\n")
        settings = [f"{key}={value}" for key, value in self.environment.items()]
        subprocess.run([*server, "new-session", "-d", "-x", "160", "-y", "40",
                        "env", "-i", *settings, "zsh", "-f", "-i"], check=True)
        self.addCleanup(subprocess.run, [*server, "kill-server"], capture_output=True, check=False)
        subprocess.run([*server, "send-keys", f"source {rc}; clear", "Enter"], check=True)
        for line, expected in [("twigsweep --", OPTIONS), ("git twigsweep --", OPTIONS)]:
            with self.subTest(line=line):
                subprocess.run([*server, "send-keys", "C-u", "C-l", line, "Tab"], check=True)
                offered = []
                deadline = time.monotonic() + 30
                while len(offered) < len(expected) and time.monotonic() < deadline:
                    time.sleep(0.2)
                    screen = subprocess.run([*server, "capture-pane", "-p"], capture_output=True, text=True,
                                            check=True).stdout
                    offered = [row.split()[0] for row in screen.splitlines() if row.startswith("--")]
                self.assertOffers(offered, expected)


if __name__ == "__main__":
    unittest.main()
