""".ci/run and .ci/lane, with stand-ins for the steps they run: a lane
can be started by hand, a failed step is timed, and a signal ends the run
at once, lanes, their processes and the temporary folder included."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


class Ci(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-ci-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        self.checkout = self.root / "checkout"
        for name in [".ci/run", ".ci/lane", ".ci/times", "tools/exit-on-signals"]:
            (self.checkout / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(ROOT / name, self.checkout / name)
        self.temporary = self.root / "tmp"
        self.temporary.mkdir()
        self.pids = self.root / "pids"

    def stand_in(self, name: str, body: str) -> None:
        """A step of the lanes that records its process and runs `body`."""
        path = self.checkout / name
        path.write_text(f'#!/bin/sh\necho $$ >> "{self.pids}"\n{body}\n')
        path.chmod(0o755)

    def environment(self, **more) -> dict:
        return dict(PATH=os.environ["PATH"], TMPDIR=str(self.temporary), **more)

    def test_a_lane_started_by_hand_needs_no_run_around_it(self):
        done = subprocess.run([str(self.checkout / ".ci/lane"), "nothing"], env=self.environment(),
                              capture_output=True, text=True, timeout=30, check=False)
        self.assertEqual((done.stdout, done.stderr, done.returncode),
                         ("", "usage: .ci/lane contributor|release|builds\n", 2))
        self.assertEqual(list(self.temporary.iterdir()), [])

    def test_a_failed_step_is_timed(self):
        self.stand_in("tools/test", "exit 3")
        work = self.root / "work"
        work.mkdir()
        done = subprocess.run([str(self.checkout / ".ci/lane"), "contributor"], env=self.environment(CI_WORK=str(work)),
                              capture_output=True, text=True, timeout=30, check=False)
        self.assertEqual(done.returncode, 3)
        # Its seconds are whatever the clock and the load made them: a step
        # that crosses a second's turn takes one.
        self.assertRegex((work / "times").read_text(), r"\Atools/test \(failed, status 3\)\t\d+\t\d+\n\Z")

    def test_a_signal_ends_the_run_at_once_with_its_lanes(self):
        for name in ["tools/test", "tools/test-windows"]:
            self.stand_in(name, "sleep 60")
        run = subprocess.Popen([str(self.checkout / ".ci/run")], env=self.environment(), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 30
        while not (self.pids.exists() and len(self.pids.read_text().split()) == 2) and time.monotonic() < deadline:
            time.sleep(0.05)
        pids = [int(pid) for pid in self.pids.read_text().split()]
        self.assertEqual(len(pids), 2, "both lanes' first steps started")
        signalled = time.monotonic()
        run.send_signal(signal.SIGTERM)
        output, _ = run.communicate(timeout=30)
        self.assertLess(time.monotonic() - signalled, 10, output)
        self.assertEqual(run.returncode, 143, output)
        for pid in pids:
            with self.assertRaises(ProcessLookupError, msg=f"step {pid} still runs"):
                os.kill(pid, 0)
        self.assertIn("How long each step of .ci/run took:", output)
        self.assertIn("tools/test (failed, status 143)", output)
        self.assertEqual(list(self.temporary.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
