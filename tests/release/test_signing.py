"""tools/release's signing, settled before anything is built: a key kept
the ways maintainers keep one signs, with its passphrase asked for once, in
the project's own namespace; a key that cannot sign stops the release
before anything is made, naming the key and the reason."""

import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from contextlib import ExitStack
from pathlib import Path
from unittest import mock

from signing_keys import SIGNER, allowed_signers, make_key

SOURCE = Path(os.environ.get("TWIGSWEEP_SOURCE_DIR", Path(__file__).resolve().parents[2]))
RELEASE = SOURCE / "tools" / "release"


def load_release():
    loader = importlib.machinery.SourceFileLoader("release_tool", str(RELEASE))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


@unittest.skipUnless(shutil.which("ssh-keygen") and shutil.which("ssh-agent"),
                     "needs OpenSSH's ssh-keygen and ssh-agent (Debian package openssh-client)")
class Signing(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-signing-test-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        self.asked = self.root / "asked"

    def askpass(self, *answers: str) -> dict:
        """Settings under which ssh-add asks this program, not a terminal: it
        gives `answers` in turn (then nothing) and counts the questions."""
        script = self.root / "askpass"
        lines = "".join(f'[ "$n" = {number} ] && echo "{answer}"\n' for number, answer in enumerate(answers, 1))
        script.write_text(f'#!/bin/sh\necho x >> "{self.asked}"\nn=$(wc -l < "{self.asked}")\n{lines}exit 0\n')
        script.chmod(0o700)
        return {"SSH_ASKPASS": str(script), "SSH_ASKPASS_REQUIRE": "force", "DISPLAY": ""}

    def questions(self) -> int:
        return len(self.asked.read_text().splitlines()) if self.asked.exists() else 0

    def start_agent(self, *keys: Path) -> str:
        """An agent of the test's own, holding `keys`; its socket."""
        socket = self.root / f"agent-{len(list(self.root.glob('agent-*')))}"
        agent = subprocess.Popen(["ssh-agent", "-D", "-a", str(socket)], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(agent.wait)
        self.addCleanup(agent.terminate)
        while not socket.exists():
            time.sleep(0.01)
        for key in keys:
            subprocess.run(["ssh-add", "-q", str(key)], env=dict(os.environ, SSH_AUTH_SOCK=str(socket)), check=True,
                           stderr=subprocess.DEVNULL)
        return str(socket)

    def verifies(self, signed: Path, public: Path, namespace: str = SIGNER) -> bool:
        signers = allowed_signers(self.root, public)
        with open(signed, "rb") as data:
            return subprocess.run(["ssh-keygen", "-Y", "verify", "-f", str(signers), "-I", SIGNER, "-n", namespace,
                                   "-s", f"{signed}.sig"], stdin=data, capture_output=True, check=False).returncode == 0

    def test_every_way_a_maintainer_keeps_the_key_signs(self):
        plain = make_key(self.root / "plain")
        locked = make_key(self.root / "locked", passphrase="secret")
        held = make_key(self.root / "held")
        cases = [
            ("a private key without a passphrase", plain, {}, 0),
            ("a private key with a passphrase, asked once", locked, self.askpass("secret"), 1),
            ("the public file of a key an agent holds", held.with_suffix(".pub"),
             {"SSH_AUTH_SOCK": self.start_agent(held)}, 0),
        ]
        release = load_release()
        for what, key, settings, questions in cases:
            with self.subTest(what), mock.patch.dict(os.environ, settings), ExitStack() as stack:
                self.asked.unlink(missing_ok=True)
                signer, problem = release.prepare_signer(key, stack)
                self.assertEqual(problem, "")
                sums = self.root / "SHA256SUMS"
                sums.write_text(f"{what}\n")
                (self.root / "SHA256SUMS.sig").unlink(missing_ok=True)
                self.assertEqual(signer.sign(sums), "")
                self.assertEqual(self.questions(), questions)
                public = key if key.suffix == ".pub" else key.with_suffix(".pub")
                self.assertTrue(self.verifies(sums, public))
                # Bound to this project's releases: no other use verifies.
                self.assertFalse(self.verifies(sums, public, namespace="file"))

    def refusal(self, arguments: list, settings: dict | None = None, as_user=()) -> tuple:
        """tools/release run with no terminal to ask at: its status and
        message, and whether OUT was touched."""
        out = self.root / "out"
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("SSH_AUTH_SOCK", "SSH_ASKPASS", "DISPLAY")}
        # Its "env python3" finds the Python that runs this test first, not
        # a version manager's launcher, which would cost more than the run.
        environment["PATH"] = os.pathsep.join([os.path.dirname(sys.executable), environment.get("PATH", "")])
        done = subprocess.run([*as_user, str(self.root / "release"), *arguments, str(out)], cwd=self.root,
                              env=dict(environment, **(settings or {})), capture_output=True, text=True, timeout=60,
                              check=False, start_new_session=True, stdin=subprocess.DEVNULL)
        return done.returncode, done.stderr, out.exists()

    def test_a_key_that_cannot_sign_stops_the_release_before_anything_is_made(self):
        # A copy that another user may run, wherever the checkout lies.
        shutil.copy(RELEASE, self.root / "release")
        self.root.chmod(0o755)
        keys = self.root / "keys"
        keys.mkdir(mode=0o755)
        make_key(keys / "locked", passphrase="secret")
        make_key(keys / "dsa", kind="dsa")
        make_key(keys / "loose")
        make_key(keys / "unreadable")
        (keys / "text").write_text("not a key\n")
        unheld = self.start_agent(keys / "loose")
        cases = [
            ("missing", {}, f"the signing key {keys / 'missing'} does not exist"),
            ("locked", {}, f"the signing key {keys / 'locked'} is protected by a passphrase, "
                           "and there is no terminal to enter it at"),
            ("locked", self.askpass("wrong"), f"the signing key {keys / 'locked'} could not be opened: "),
            ("dsa", {}, f"the signing key {keys / 'dsa'} is of a kind that not every ssh-keygen verifies: ssh-dss"),
            ("dsa.pub", {}, f"the signing key {keys / 'dsa.pub'} is of a kind that not every ssh-keygen verifies: "
                            "ssh-dss"),
            ("text", {}, f"{keys / 'text'} is no key ssh-keygen can read: "),
            ("locked.pub", {}, f"no running agent holds the private key of {keys / 'locked.pub'}: "
                               "SSH_AUTH_SOCK is not set"),
            ("locked.pub", {"SSH_AUTH_SOCK": str(self.root / "no-agent")},
             f"no running agent holds the private key of {keys / 'locked.pub'}: the agent at "
             f"{self.root / 'no-agent'} cannot be reached: "),
            ("locked.pub", {"SSH_AUTH_SOCK": unheld}, f"the agent at {unheld} holds no private key for "
                                                      f"{keys / 'locked.pub'}"),
        ]
        for name, settings, problem in cases:
            with self.subTest(name, settings=sorted(settings)):
                status, message, touched = self.refusal(["--sign", str(keys / name)], settings)
                self.assertEqual(status, 1)
                self.assertTrue(message.startswith(f"No release made: {problem}"), message)
                self.assertFalse(touched)
        # Root reads any file: another user meets the unreadable key.
        if os.geteuid() == 0:
            (keys / "unreadable").chmod(0o600)
            as_user = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
            status, message, touched = self.refusal(["--sign", str(keys / "unreadable")], as_user=as_user)
            self.assertEqual((status, touched), (1, False))
            self.assertEqual(message, f"No release made: the signing key {keys / 'unreadable'} cannot be read: "
                                      "Permission denied\n")

    def test_the_builds_are_kept_only_in_a_new_or_empty_folder_outside_out(self):
        shutil.copy(RELEASE, self.root / "release")
        used = self.root / "used"
        used.mkdir()
        (used / "left").write_text("")
        (self.root / "file").write_text("")
        cases = [(used, f"{used} is not an empty folder; the builds are kept in a new or empty one\n"),
                 (self.root / "file", f"{self.root / 'file'} is not an empty folder; the builds are kept in a new "
                                      "or empty one\n"),
                 (self.root / "out" / "builds", f"{self.root / 'out' / 'builds'} lies inside {self.root / 'out'}; "
                                                "the builds are kept outside the release\n")]
        for folder, message in cases:
            with self.subTest(folder=folder.name):
                self.assertEqual(self.refusal(["--keep-builds", str(folder)]), (1, message, False))


if __name__ == "__main__":
    unittest.main()
