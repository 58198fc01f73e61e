"""Every file that tools/release makes, tried the way a user would try it.

The release is made once, from this checkout, into a temporary folder."""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile
from pathlib import Path

SOURCE = Path(os.environ.get("TWIGSWEEP_SOURCE_DIR", Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))
sys.path.insert(0, str(SOURCE / "tests" / "windows"))
from repository import base_environment, build_standard_clone, listing  # noqa: E402
from wine import WINE, WINESERVER  # noqa: E402

from signing_keys import SIGNER, allowed_signers, make_key  # noqa: E402

SCHEMAS = Path(__file__).resolve().parent / "schemas"
QEMU = "/usr/bin/qemu-aarch64"


def run(command, **options) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, text=True, check=False, **options)


VERSION = os.environ.get("TWIGSWEEP_VERSION", "")
def verified(out: Path, signers: Path) -> subprocess.CompletedProcess:
    """The check README gives users, as it stands there: the signature, then
    the sums, with `signers` for the repository's allowed_signers."""
    check = re.search(r"^ssh-keygen -Y verify -f allowed_signers .*$", (SOURCE / "README.md").read_text(encoding="utf-8"),
                      re.MULTILINE)
    if not check:
        raise AssertionError("README gives no signature check")
    return run(["sh", "-c", check.group(0).replace("-f allowed_signers", f"-f '{signers}'", 1)], cwd=out)


def elf_facts(program: Path) -> dict:
    """What readelf shows of the protections of an ELF program."""
    shown = run(["readelf", "-hlWd", str(program)]).stdout
    stack = re.search(r"^\s*GNU_STACK\s+(?:\S+\s+){5}(\S+)", shown, re.MULTILINE)
    return {
        "type": re.search(r"^\s*Type:\s+(\S+)", shown, re.MULTILINE).group(1),
        "interpreter": bool(re.search(r"^\s*INTERP\s", shown, re.MULTILINE)),
        "relro": bool(re.search(r"^\s*GNU_RELRO\s", shown, re.MULTILINE)),
        "bind now": bool(re.search(r"\(FLAGS\)\s.*\bBIND_NOW\b|\(FLAGS_1\)\s.*\bNOW\b", shown)),
        "stack": stack.group(1) if stack else "",
    }


def functions_with(objdump: str, program: Path, instruction: str) -> set:
    """The functions of `program` (with its symbols) that hold an
    instruction matching the pattern `instruction`."""
    functions, function = set(), ""
    for line in run([objdump, "-d", "--no-show-raw-insn", "-C", str(program)]).stdout.splitlines():
        if header := re.match(r"^[0-9a-f]+ <(.*)>:$", line):
            function = header.group(1)
        elif re.search(instruction, line):
            functions.add(function)
    return functions


def functions_calling(objdump: str, program: Path, callee: str) -> set:
    """The functions of `program` (with its symbols) that call `callee`."""
    return functions_with(objdump, program, rf"\s(call|bl)\s.*<{re.escape(callee)}>")


def validate_manifest(manifest: Path, schema: str) -> subprocess.CompletedProcess:
    """Debian's own Python, whose modules python3-jsonschema and python3-yaml
    are, whatever Python runs the tests."""
    return run(["/usr/bin/python3", str(Path(__file__).resolve().parent / "validate_manifest.py"),
                str(SCHEMAS / schema), str(manifest)])


@unittest.skipUnless(VERSION, "TWIGSWEEP_VERSION names no version")
class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._folder = tempfile.TemporaryDirectory(prefix="twigsweep-release-")
        cls.root = Path(cls._folder.name)
        cls.out = cls.root / "out"
        # The maintainer's key stands in a throwaway one; the build folders
        # are kept for the programs as linked, before they are stripped.
        # Compiled through the cache: CI makes the release again without it
        # and compares the two.
        cls.key = cls.root / "maintainer"
        make_key(cls.key)
        cls.builds = cls.root / "builds"
        made = run([str(SOURCE / "tools" / "release"), "--sign", str(cls.key), "--keep-builds", str(cls.builds),
                    "--compiler-cache", str(cls.out)], cwd=SOURCE)
        if made.returncode != 0:
            raise AssertionError("tools/release failed:\n" + made.stdout + made.stderr)
        # For CI, which makes the release again elsewhere and compares.
        if keep := os.environ.get("TWIGSWEEP_RELEASE_KEEP"):
            shutil.copytree(cls.out, keep)
        cls.version = VERSION
        cls.commit_day = run(["git", "log", "-1", "--format=%cd", "--date=format-local:%Y-%m-%d"], cwd=SOURCE,
                             env=dict(os.environ, TZ="UTC")).stdout.strip()
        cls.sandbox = cls.root / "sandbox"
        build_standard_clone(cls.sandbox)
        cls.shown = listing()

    @classmethod
    def tearDownClass(cls):
        cls._folder.cleanup()

    def file(self, pattern: str) -> Path:
        return self.out / pattern.format(v=self.version)

    def scratch(self, name: str) -> Path:
        folder = self.root / name
        folder.mkdir()
        return folder

    def assertRunsAndShows(self, command):
        help_text = run([*command, "--help"])
        self.assertEqual(help_text.returncode, 0, help_text.stderr)
        self.assertTrue(help_text.stdout.startswith("Usage: twigsweep [--show] [--all] [--force]\n"))
        shown = run([*command, "--show"], cwd=self.sandbox / "work", env=base_environment(self.sandbox))
        self.assertEqual((shown.stdout, shown.returncode), (self.shown, 0), shown.stderr)

    def test_the_release_holds_exactly_its_files_and_their_checksums(self):
        expected = {name.format(v=self.version) for name in [
            "twigsweep-{v}-x86_64-linux.tar.gz", "twigsweep-{v}-aarch64-linux.tar.gz",
            "twigsweep_{v}-1_amd64.deb", "twigsweep_{v}-1_arm64.deb",
            "twigsweep-{v}-1.x86_64.rpm", "twigsweep-{v}-1.aarch64.rpm",
            "twigsweep-{v}-x86_64-windows.zip", "twigsweep-{v}.tar.gz", "twigsweep.json",
            "Twigsweep.Twigsweep.yaml", "Twigsweep.Twigsweep.installer.yaml",
            "Twigsweep.Twigsweep.locale.en-US.yaml", "twigsweep-{v}-toolchain.txt", "SHA256SUMS", "SHA256SUMS.sig"]}
        self.assertEqual({path.name for path in self.out.iterdir()}, expected)
        checked = run(["sha256sum", "-c", "SHA256SUMS"], cwd=self.out)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual(len(checked.stdout.splitlines()), len(expected) - 2)

    def test_the_linux_programs_are_static_pie_and_hardened(self):
        for machine, objdump in [("x86_64", "objdump"), ("aarch64", "aarch64-linux-gnu-objdump")]:
            with self.subTest(machine=machine):
                unpacked = self.scratch(f"hardened-{machine}")
                tarball = self.file(f"twigsweep-{{v}}-{machine}-linux.tar.gz")
                self.assertEqual(run(["tar", "-xzf", str(tarball), "-C", str(unpacked)]).returncode, 0)
                shipped = unpacked / tarball.name.removesuffix(".tar.gz") / "bin" / "twigsweep"
                self.assertEqual(elf_facts(shipped), {"type": "DYN", "interpreter": False, "relro": True,
                                                      "bind now": True, "stack": "RW"})
                # Stripped, it names no function; as linked, it shows which
                # of its own functions check their stack frame.
                linked = self.builds / f"build-{machine}-linux" / "twigsweep"
                self.assertEqual(run([objdump, "-t", str(shipped)]).stdout.count("__stack_chk_fail"), 0)
                checked = functions_calling(objdump, linked, "__stack_chk_fail")
                self.assertLessEqual({"main", "runChild(ChildCommand const&)"}, checked)
                # README names no CET and no BTI: the C library is not
                # marked for them, so the program is not, and the system
                # turns neither on. On ARM its own functions sign their
                # return addresses.
                notes = run(["readelf", "-nW", str(shipped)]).stdout
                self.assertNotRegex(notes, r"IBT|SHSTK|BTI|PAC")
                if machine == "aarch64":
                    signing = functions_with(objdump, linked, r"\spaciasp")
                    self.assertLessEqual({"main", "runChild(ChildCommand const&)"}, signing)

    def test_the_windows_program_has_aslr_dep_and_the_stack_protector(self):
        with zipfile.ZipFile(self.file("twigsweep-{v}-x86_64-windows.zip")) as unpacked:
            unpacked.extractall(self.root / "hardened-windows")
        for program in (self.root / "hardened-windows").glob("*/*.exe"):
            with self.subTest(program=program.name):
                shown = run(["x86_64-w64-mingw32-objdump", "-p", str(program)]).stdout
                characteristics = shown.split("DllCharacteristics", 1)[1].split("SizeOfStackReserve", 1)[0].split()
                self.assertLessEqual({"HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT"}, set(characteristics))
                # mingw-w64's check, linked in only when the program's own
                # code calls it.
                self.assertTrue(b"*** stack smashing detected ***" in program.read_bytes(), "no stack protector")

    def test_the_signed_sums_pass_the_users_check_and_nothing_else_does(self):
        signers = allowed_signers(self.scratch("signers"), self.key.with_suffix(".pub"))
        checked = verified(self.out, signers)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        other_key = self.root / "other"
        make_key(other_key)

        def sign_with_other_key(copy: Path) -> None:
            (copy / "SHA256SUMS.sig").unlink()
            run(["ssh-keygen", "-Y", "sign", "-q", "-f", str(other_key), "-n", SIGNER, str(copy / "SHA256SUMS")])

        def change_sums(copy: Path) -> None:
            sums = copy / "SHA256SUMS"
            sums.write_text(sums.read_text().replace("twigsweep.json", "twigsweep.jsn"))

        for what, change in [("a changed file", lambda copy: (copy / "twigsweep.json").write_text("{}\n")),
                             ("changed sums", change_sums), ("another key's signature", sign_with_other_key)]:
            with self.subTest(what):
                copy = self.root / f"changed-{what.replace(' ', '-')}"
                shutil.copytree(self.out, copy)
                change(copy)
                self.assertNotEqual(verified(copy, signers).returncode, 0)

    def test_the_toolchain_record_names_what_made_the_release(self):
        record = self.file("twigsweep-{v}-toolchain.txt").read_text().splitlines()
        self.assertEqual(record[0].split()[:2], ["Debian", Path("/etc/debian_version").read_text().strip()])
        versions = dict(line.split(" ", 1) for line in record[1:])
        for package in ["g++-12", "binutils", "g++-mingw-w64-x86-64-posix", "g++-12-aarch64-linux-gnu", "cmake",
                        "ninja-build", "dpkg", "rpm", "tar", "gzip"]:
            installed = run(["dpkg-query", "-W", "-f=${Version}", package]).stdout
            self.assertEqual(versions.get(package), installed, package)

    def test_each_linux_tarball_installs_with_the_readmes_command(self):
        for machine, launcher in [("x86_64", []), ("aarch64", [QEMU])]:
            with self.subTest(machine=machine):
                tarball = self.file(f"twigsweep-{{v}}-{machine}-linux.tar.gz")
                with tarfile.open(tarball) as archive:
                    tops = {member.name.split("/")[0] for member in archive.getmembers()}
                    self.assertEqual(tops, {tarball.name.removesuffix(".tar.gz")})
                    for member in archive.getmembers():
                        self.assertEqual((member.uid, member.gid, member.uname, member.gname), (0, 0, "root", "root"))
                prefix = self.scratch(f"prefix-{machine}")
                unpacked = run(["tar", "-xzf", str(tarball), "--strip-components=1", "-C", str(prefix)])
                self.assertEqual(unpacked.returncode, 0, unpacked.stderr)
                # Unpacked into a prefix, it leaves nothing at the prefix's top.
                self.assertEqual(sorted(path.name for path in prefix.iterdir()), ["bin", "share"])
                for name in ["share/doc/twigsweep/LICENSE", "share/doc/twigsweep/README.md",
                             "share/doc/twigsweep/CHANGELOG.md", "bin/git-twigsweep", "share/man/man1/twigsweep.1.gz",
                             "share/bash-completion/completions/twigsweep", "share/zsh/site-functions/_twigsweep",
                             "share/fish/vendor_completions.d/twigsweep.fish"]:
                    self.assertTrue((prefix / name).exists(), name)
                self.assertRunsAndShows([*launcher, str(prefix / "bin" / "twigsweep")])

    def test_the_tarballs_manual_page_and_completion_are_found(self):
        prefix = self.scratch("prefix-page")
        run(["tar", "-xzf", str(self.file("twigsweep-{v}-x86_64-linux.tar.gz")), "--strip-components=1",
             "-C", str(prefix)])
        page = run(["man", "-M", str(prefix / "share" / "man"), "twigsweep"],
                   env=dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual(page.returncode, 0, page.stderr)
        self.assertIn("delete local Git branches whose upstream is gone", page.stdout)
        # The page's footer: the version and the commit's date, not the day it was built.
        self.assertRegex(page.stdout, rf"twigsweep {re.escape(self.version)} +{self.commit_day} +TWIGSWEEP\(1\)")
        completion = prefix / "share" / "bash-completion" / "completions" / "twigsweep"
        loaded = run(["bash", "-c", f'source "{completion}" && complete -p twigsweep'])
        self.assertEqual(loaded.returncode, 0, loaded.stderr)
        self.assertIn("twigsweep", loaded.stdout)

    def test_each_debian_package_unpacks_and_runs(self):
        for machine, launcher in [("amd64", []), ("arm64", [QEMU])]:
            with self.subTest(machine=machine):
                package = self.file(f"twigsweep_{{v}}-1_{machine}.deb")
                info = run(["dpkg-deb", "--info", str(package)]).stdout
                for field in [f"Version: {self.version}-1", f"Architecture: {machine}", "Depends: git"]:
                    self.assertIn(field, info)
                unpacked = self.scratch(f"deb-{machine}")
                self.assertEqual(run(["dpkg-deb", "-x", str(package), str(unpacked)]).returncode, 0)
                copyright_file = (unpacked / "usr/share/doc/twigsweep/copyright").read_text()
                self.assertIn("License: MIT", copyright_file)
                self.assertRunsAndShows([*launcher, str(unpacked / "usr" / "bin" / "twigsweep")])
                checked = run(["lintian", "--fail-on", "error,warning", str(package)])
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_each_rpm_package_says_what_it_is_and_runs(self):
        for machine, launcher in [("x86_64", []), ("aarch64", [QEMU])]:
            with self.subTest(machine=machine):
                package = str(self.file(f"twigsweep-{{v}}-1.{machine}.rpm"))
                info = run(["rpm", "-qip", package]).stdout
                for pattern in [rf"Version +: {re.escape(self.version)}\n", r"Release +: 1\n",
                                rf"Architecture: {machine}\n", r"License +: MIT\n"]:
                    self.assertRegex(info, pattern)
                self.assertIn("git", run(["rpm", "-qRp", package]).stdout.split())
                self.assertEqual(run(["rpm", "-qLp", package]).stdout, "/usr/share/licenses/twigsweep/LICENSE\n")
                files = run(["rpm", "-qlp", package]).stdout.split()
                for name in ["/usr/bin/twigsweep", "/usr/bin/git-twigsweep", "/usr/share/man/man1/twigsweep.1.gz",
                             "/usr/share/man/man1/git-twigsweep.1.gz",
                             "/usr/share/bash-completion/completions/twigsweep",
                             "/usr/share/zsh/site-functions/_twigsweep",
                             "/usr/share/fish/vendor_completions.d/twigsweep.fish"]:
                    self.assertIn(name, files)
                unpacked = self.scratch(f"rpm-{machine}")
                extracted = subprocess.run(f"rpm2cpio '{package}' | cpio -idm --quiet", shell=True, cwd=unpacked,
                                           capture_output=True, text=True, check=False)
                self.assertEqual(extracted.returncode, 0, extracted.stderr)
                self.assertRunsAndShows([*launcher, str(unpacked / "usr" / "bin" / "twigsweep")])
                checked = run(["rpmlint", "-c", str(SOURCE / "packaging" / "rpmlint.toml"), package])
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_the_windows_zip_runs_under_wine_and_names_its_version(self):
        archive = self.file("twigsweep-{v}-x86_64-windows.zip")
        top = archive.name.removesuffix(".zip")
        with zipfile.ZipFile(archive) as unpacked:
            self.assertEqual(sorted(unpacked.namelist()),
                             [f"{top}/{name}" for name in ["LICENSE", "README.md", "git-twigsweep.exe", "twigsweep.exe"]])
            unpacked.extractall(self.root / "zip")
        program = self.root / "zip" / top / "twigsweep.exe"
        # A prefix of the test's own, new as on a machine that never ran Wine.
        environment = dict(os.environ, WINEPREFIX=str(self.scratch("wineprefix")), WINEDEBUG="-all")
        # A new prefix talks while Wine fills it, so it is readied first.
        run([WINE, "cmd", "/c", "exit", "0"], env=environment)
        ran = run([WINE, str(program), "-h"], env=environment)
        run([WINESERVER, "-k"], env=environment)
        self.assertEqual((ran.returncode, ran.stderr), (0, ""))
        self.assertTrue(ran.stdout.startswith("Usage: twigsweep [--show] [--all] [--force]\n"))
        image = program.read_bytes()
        for key, value in [("FileVersion", self.version), ("ProductVersion", self.version),
                           ("ProductName", "twigsweep"), ("OriginalFilename", "twigsweep.exe"),
                           ("LegalCopyright", "Copyright (c) 2026 the twigsweep authors, MIT License")]:
            self.assertIn(f"{key}\0".encode("utf-16-le"), image)
            self.assertIn(f"{value}\0".encode("utf-16-le"), image)
        header = int.from_bytes(image[0x3C:0x40], "little")
        self.assertEqual(image[header + 8:header + 12], b"\0\0\0\0", "the link time stamp is off")

    def test_the_source_archive_builds_without_git(self):
        archive = self.file("twigsweep-{v}.tar.gz")
        work = self.scratch("source")
        self.assertEqual(run(["tar", "-xzf", str(archive), "-C", str(work)]).returncode, 0)
        tree = work / f"twigsweep-{self.version}"
        self.assertFalse((tree / ".git").exists())
        # Every program of the usual search path but Git.
        tools = self.scratch("tools-without-git")
        for folder in ["/usr/local/bin", "/usr/bin", "/bin"]:
            for program in Path(folder).iterdir():
                if not program.name.startswith("git") and not (tools / program.name).exists():
                    (tools / program.name).symlink_to(program)
        environment = dict(os.environ, PATH=str(tools))
        # Through the compiler cache, as every test build: a file that the
        # archive lacks still fails the build, and the sources it holds are
        # compiled as they were for the release.
        configure = ["cmake", "-B", "build", "-DBUILD_TESTING=OFF", "-DTWIGSWEEP_COMPILER_CACHE=ON"]
        for command in [configure, ["cmake", "--build", "build"]]:
            done = run(command, cwd=tree, env=environment)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        built = run([str(tree / "build" / "twigsweep"), "--help"])
        self.assertTrue(built.stdout.startswith("Usage: twigsweep"))
        page_header = (tree / "build" / "staged" / "twigsweep.1").read_text().splitlines()[0]
        self.assertEqual(page_header, f'.TH TWIGSWEEP 1 "{self.commit_day}" "twigsweep {self.version}" "User Commands"')

    def test_the_windows_manifests_are_valid_and_name_the_zip(self):
        archive = self.file("twigsweep-{v}-x86_64-windows.zip")
        digest = hashlib.sha256(archive.read_bytes()).hexdigest()
        for manifest, schema in [("twigsweep.json", "scoop-manifest.schema.json"),
                                 ("Twigsweep.Twigsweep.yaml", "winget-manifest.version.1.28.0.schema.json"),
                                 ("Twigsweep.Twigsweep.installer.yaml", "winget-manifest.installer.1.28.0.schema.json"),
                                 ("Twigsweep.Twigsweep.locale.en-US.yaml",
                                  "winget-manifest.defaultLocale.1.28.0.schema.json")]:
            with self.subTest(manifest=manifest):
                checked = validate_manifest(self.out / manifest, schema)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        # The validator does judge: a hash written as a number is refused.
        installer_file = self.out / "Twigsweep.Twigsweep.installer.yaml"
        unquoted = self.scratch("unquoted-hash") / installer_file.name
        unquoted.write_text(re.sub(r'InstallerSha256: "[0-9A-F]+"', "InstallerSha256: " + "1" * 64,
                                   installer_file.read_text()))
        refused = validate_manifest(unquoted, "winget-manifest.installer.1.28.0.schema.json")
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertIn("Installers/0/InstallerSha256", refused.stderr)
        scoop = json.loads((self.out / "twigsweep.json").read_text())
        self.assertEqual((scoop["version"], scoop["hash"], scoop["license"]), (self.version, digest, "MIT"))
        self.assertTrue(scoop["url"].endswith("/" + archive.name))
        installer = (self.out / "Twigsweep.Twigsweep.installer.yaml").read_text()
        self.assertIn(f'InstallerSha256: "{digest.upper()}"', installer)
        self.assertIn(f'PackageVersion: "{self.version}"', installer)
        for needed in ['InstallerType: "zip"', 'NestedInstallerType: "portable"', 'PortableCommandAlias: "twigsweep"']:
            self.assertIn(needed, installer)
        self.assertIn('DefaultLocale: "en-US"', (self.out / "Twigsweep.Twigsweep.yaml").read_text())


if __name__ == "__main__":
    unittest.main()
