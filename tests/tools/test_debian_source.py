"""tools/debian-source and the pins of tools/git-pins: the archive is the
one apt knows as Debian's, whatever its address; a pinned version is
taken while the suite has it, with its checksum; the suite's newest, said
in one line, once it has left."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[2] / "tools"

# What a machine's apt-cache policy lists: the security archive first,
# which holds no whole suite, and Debian's own at an address that does not
# end in /debian.
POLICY = """Package files:
 100 /var/lib/dpkg/status
     release a=now
 500 http://mirror.example/debian-security bookworm-security/main amd64 Packages
     release v=12,o=Debian,a=oldstable-security,n=bookworm-security,l=Debian-Security,c=main,b=amd64
     origin mirror.example
 500 https://packages.example/apt cloud main amd64 Packages
     release o=Example,l=Debian,c=main,b=amd64
     origin packages.example
 500 http://mirror.example/pub/os/deb bookworm/main amd64 Packages
     release v=12.15,o=Debian,a=oldstable,n=bookworm,l=Debian,c=main,b=amd64
     origin mirror.example
"""
# The suite's sources as the stand-in apt-get knows them: version, SHA-256 of its .dsc.
ARCHIVE = {"1:2.30.2-1+deb11u2": "a" * 64, "1:2.30.2-1+deb11u3": "b" * 64}
NEWEST = "1:2.30.2-1+deb11u3"

# A stand-in apt-get: `update` makes the index, `source --print-uris` lists
# the .dsc of PACKAGE or PACKAGE=VERSION from ARCHIVE; every call is logged.
APT_GET = """#!/usr/bin/python3
import os, sys
words = sys.argv[1:]
with open(os.environ["APT_LOG"], "a") as log:
    log.write(" ".join(words) + "\\n")
settings = dict(word.split("=", 1) for option, word in zip(words, words[1:]) if option == "-o")
if "update" in words:
    open(os.path.join(settings["Dir::State::Lists"], "suite_main_source_Sources"), "w").close()
    sys.exit(0)
archive = dict(line.split() for line in os.environ["APT_ARCHIVE"].splitlines())
request = words[-1]
version = request.split("=", 1)[1] if "=" in request else os.environ["APT_NEWEST"]
if version not in archive:
    sys.exit(100)
plain = version.split(":", 1)[-1]
print(f"'http://x/git_{plain}.dsc' git_{plain}.dsc 2525 SHA256:{archive[version]}")
"""


class DebianSource(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-debian-source-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)
        bin_folder = self.root / "bin"
        bin_folder.mkdir()
        (bin_folder / "apt-get").write_text(APT_GET)
        (bin_folder / "apt-cache").write_text(f"#!/bin/sh\ncat <<'END'\n{POLICY}END\n")
        for tool in bin_folder.iterdir():
            tool.chmod(0o700)
        self.log = self.root / "apt.log"
        self.environment = dict(os.environ, PATH=f"{bin_folder}:{os.environ['PATH']}",
                                XDG_CACHE_HOME=str(self.root / "cache"), APT_LOG=str(self.log),
                                APT_ARCHIVE="".join(f"{version} {sum}\n" for version, sum in ARCHIVE.items()),
                                APT_NEWEST=NEWEST)

    def source(self, *words):
        done = subprocess.run([TOOLS / "debian-source", *words], env=self.environment, capture_output=True,
                              text=True, timeout=60, check=False)
        return done.returncode, done.stdout, done.stderr

    def test_the_archive_is_debians_own_by_origin_and_label(self):
        self.assertEqual(self.source("bullseye", "git"), (0, "2.30.2-1+deb11u3\n", ""))
        sources = (self.root / "cache" / "twigsweep" / "apt" / "bullseye" / "sources.list").read_text()
        self.assertEqual(sources.split()[2:], ["http://mirror.example/pub/os/deb", "bullseye", "main"])

    def test_a_pin_decides_while_the_suite_has_it(self):
        old = "1:2.30.2-1+deb11u2"
        gone = "1:2.30.2-1+deb11u1"
        cases = [
            ("the pinned version, in the archive", (old, ARCHIVE[old]), (0, "2.30.2-1+deb11u2\n", ""), f"git={old}"),
            ("the pinned version, left the archive", (gone, "c" * 64),
             (0, "2.30.2-1+deb11u3\n", f"git {gone}, the pinned version, is no longer in bullseye: using "
                                       "2.30.2-1+deb11u3, the newest there\n"), "git"),
            ("another .dsc under the pinned version", (old, "d" * 64),
             (1, "", f"git_2.30.2-1+deb11u2.dsc in bullseye is not the pinned one: SHA-256 {ARCHIVE[old]}, "
                     f"pinned {'d' * 64}\n"), None),
        ]
        for name, (version, checksum), expected, fetched in cases:
            with self.subTest(name):
                self.log.write_text("")
                folder = self.root / "source" / str(len(name))
                self.assertEqual(self.source("--pin", version, checksum, "bullseye", "git", str(folder)), expected)
                fetches = [line.split()[-1] for line in self.log.read_text().splitlines()
                           if " source -qq " in f" {line} "]
                self.assertEqual(fetches, [fetched] if fetched else [])


class Pins(unittest.TestCase):
    def test_every_suite_the_tools_build_is_pinned_with_a_checksum(self):
        for suite in ["bullseye", "trixie", "sid"]:
            with self.subTest(suite=suite):
                done = subprocess.run([TOOLS / "git-pin", suite], capture_output=True, text=True, timeout=60,
                                      check=False)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertRegex(done.stdout, r"^\d+:[0-9.]+-[0-9a-z.+~]+ [0-9a-f]{64}\n$")
        done = subprocess.run([TOOLS / "git-pin", "hamm"], capture_output=True, text=True, timeout=60, check=False)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (1, "", "tools/git-pins pins no Git for hamm\n"))


if __name__ == "__main__":
    unittest.main()
