"""Tab completion in bash, zsh and fish, installed by `cmake --install` into a
folder of its own, for `twigsweep` and for `git twigsweep`."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from tmux_pane import Pane  # noqa: E402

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
        rc = self.root / "zshrc"
        rc.write_text(f"fpath=({self.prefix / 'share' / 'zsh' / 'site-functions'} $fpath)\n"
                      "autoload -U compinit && compinit -u -D\nPS1='%% '\n")
        # compinit reads every completion function at its first start.
        pane = Pane(["zsh", "-f", "-i"], self.root, self.environment, deadline=30)
        self.addCleanup(pane.close)
        pane.type(f"source {rc}; clear", "Enter")

        def offers(screen: str) -> list[str]:
            return [row.split()[0] for row in screen.splitlines() if row.startswith("--")]

        for line, expected in [("twigsweep --", OPTIONS), ("git twigsweep --", OPTIONS)]:
            with self.subTest(line=line):
                pane.type("C-u", "C-l", line, "Tab")
                screen = pane.wait_until(lambda shown: len(offers(shown)) >= len(expected), "the offers")
                self.assertOffers(offers(screen), expected)


if __name__ == "__main__":
    unittest.main()
