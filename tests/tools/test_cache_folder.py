"""tools/cache-folder: the one place the tools make the cache they keep
their builds in, which must work on a new machine and refuse a folder it
cannot keep."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "cache-folder"


class CacheFolder(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-cache-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        self.home = self.root / "home"
        self.home.mkdir()
        # A copy beside the test's files, where another user can run it
        # wherever the checkout lies.
        self.tool = self.root / "cache-folder"
        shutil.copy(TOOL, self.tool)

    def run_tool(self, cache_home, as_user=()):
        environment = {"PATH": os.environ["PATH"], "HOME": str(self.home)}
        if cache_home is not None:
            environment["XDG_CACHE_HOME"] = cache_home
        done = subprocess.run([*as_user, str(self.tool), "git"], env=environment, capture_output=True, text=True,
                              check=False)
        return done.returncode, done.stdout, done.stderr

    def test_makes_the_folder_with_every_missing_parent(self):
        for cache_home, expected in [(None, self.home / ".cache"), ("", self.home / ".cache"),
                                     ("relative/cache", self.home / ".cache"),
                                     (str(self.root / "new" / "cache"), self.root / "new" / "cache"),
                                     # A backslash that dash's echo would turn into a tab.
                                     (str(self.root / "x\\tq"), self.root / "x\\tq")]:
            with self.subTest(XDG_CACHE_HOME=cache_home):
                folder = expected / "twigsweep" / "git"
                self.assertEqual(self.run_tool(cache_home), (0, f"{folder}\n", ""))
                self.assertTrue(folder.is_dir())

    def assertRefused(self, cache_home, as_user=()):
        folder = Path(cache_home) / "twigsweep" / "git"
        self.assertEqual(self.run_tool(cache_home, as_user),
                         (1, "", f"The tools' cache folder {folder} cannot be made or written to; make it writable, "
                                 "or set XDG_CACHE_HOME to a folder that is\n"))

    def test_refuses_a_cache_that_is_a_file(self):
        for name in ["file", "x\\tq"]:
            with self.subTest(name=name):
                (self.root / name).write_text("")
                self.assertRefused(str(self.root / name))

    def test_refuses_a_folder_it_cannot_write_to(self):
        cache = self.root / "cache" / "twigsweep" / "git"
        cache.mkdir(parents=True)
        self.root.chmod(0o755)
        cache.chmod(0o555)
        self.addCleanup(cache.chmod, 0o755)
        # Root may write anywhere: the check runs as another user then.
        as_user = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups") if os.geteuid() == 0 else ()
        self.assertRefused(str(self.root / "cache"), as_user)


if __name__ == "__main__":
    unittest.main()
