"""tools/need-packages while another apt holds dpkg's lock, as unattended
upgrades do on a freshly booted machine: it waits apt's own bounded time,
then names the process that holds the lock."""

import fcntl
import os
import shutil
import subprocess
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "need-packages"
LOCK = Path("/var/lib/dpkg/lock-frontend")
# A small package that nothing here installs.
ABSENT = "sl"


class LockHeld(unittest.TestCase):
    def setUp(self):
        if os.getuid() != 0 or not shutil.which("apt-get") or not LOCK.exists():
            self.skipTest("needs root and apt, which install packages")
        installed = subprocess.run(["dpkg-query", "-W", "-f=${Status}", ABSENT], capture_output=True, text=True,
                                   check=False)
        if "install ok installed" in installed.stdout:
            self.skipTest(f"{ABSENT} is installed here, so nothing would be asked of apt")

    def test_waits_for_the_lock_then_names_who_holds_it(self):
        with open(LOCK, "w", encoding="utf-8") as lock:
            fcntl.lockf(lock, fcntl.LOCK_EX)
            done = subprocess.run([str(TOOL), ABSENT], capture_output=True, text=True, timeout=300, check=False,
                                  env=dict(os.environ, TWIGSWEEP_APT_LOCK_TIMEOUT="2", TWIGSWEEP_PACKAGES_LOCKED="1"))
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"apt could not install: {ABSENT}. Its locks are held by:\n{os.getpid()} ", done.stderr)


if __name__ == "__main__":
    unittest.main()
