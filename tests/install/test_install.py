"""The manual page, `cmake --install`, `git twigsweep` and the Debian package."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from repository import PROGRAM, build_standard_clone, base_environment, info_step_five, run_bounded  # noqa: E402
from manual_page import displays, kept_together  # noqa: E402

BUILD = Path(os.environ.get("TWIGSWEEP_BUILD_DIR", ""))
# The page as the build made it, with the version and the source's date.
PAGE = BUILD / "staged" / "twigsweep.1"


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, check=False, **options)


def run_program(command, **options):
    """A run of the installed or built program (or of its manual page),
    with no input and the deadline of every run of the program's tests."""
    return run_bounded(command, capture_output=True, text=True, stdin=subprocess.DEVNULL, **options)


def tree(root: Path) -> set:
    """Every file and folder under `root`, by its path from there."""
    return {str(path.relative_to(root)) for path in root.rglob("*")}


def usage_text() -> str:
    return run_program([PROGRAM, "--help"]).stdout


def rendered_page(width: int) -> str:
    """The page as `man` shows it on a terminal `width` columns wide."""
    rendered = run(["man", "-l", str(PAGE)], env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH=str(width),
                                                      MANPAGER="cat", PAGER="cat"))
    if rendered.returncode != 0:
        raise AssertionError(f"man could not show the page: {rendered.stderr}")
    return rendered.stdout


@unittest.skipUnless(BUILD.name, "TWIGSWEEP_BUILD_DIR names no build")
class ManualPage(unittest.TestCase):
    def test_renders_without_a_warning(self):
        rendered = run(["groff", "-man", "-ww", "-z", str(PAGE)])
        self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))

    def test_names_every_option_and_exit_status(self):
        text = run(["groff", "-man", "-Tutf8", "-P-cbou", str(PAGE)], env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
        options = set(re.findall(r"(?<![\w-])--?[a-z]+", usage_text())) | {"-h", "--help"}
        self.assertGreaterEqual(options, {"--show", "--all", "--force", "--info"})
        for option in sorted(options):
            with self.subTest(option=option):
                self.assertRegex(text, rf"(?<![\w-]){re.escape(option)}(?![\w-])")
        headings = re.findall(r"(?m)^([A-Z][A-Z ]*)$", text)
        for heading in ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SELECTION", "WHICH BRANCH TO RUN IT FROM",
                        "WHEN GIT REFUSES", "WORK TREES", "INTERRUPTS", "EXIT STATUS", "EXAMPLES",
                        "GETTING A BRANCH BACK", "SEE ALSO"]:
            self.assertIn(heading, headings)
        self.assertEqual(headings[:4], ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"])

    def test_the_options_come_after_one_screen_of_description_at_80_columns(self):
        lines = rendered_page(80).split("\n")
        description, options = lines.index("DESCRIPTION"), lines.index("OPTIONS")
        # A terminal of 24 lines shows the whole description, its heading included.
        self.assertLessEqual(options - description, 24, "\n".join(lines[description:options]))
        self.assertLess(options, 60)

    def test_commands_and_formats_render_as_they_are_typed_at_any_width(self):
        source = PAGE.read_text(encoding="utf-8")
        lines = [line for block in displays(source) for line in block if line] + kept_together(source)
        # Those most easily broken: a format, a pipeline, a command of several words.
        # Those most easily broken: a format in a pipeline, commands of several words.
        self.assertGreaterEqual(set(lines), {info_step_five(), "git branch --set-upstream-to", "git branch -vv"})
        for width in [60, 80, 120]:
            rendered = rendered_page(width)
            for line in lines:
                with self.subTest(width=width, line=line):
                    self.assertIn(line, rendered)

    def test_names_the_version_and_the_date_of_the_source(self):
        version = os.environ["TWIGSWEEP_VERSION"]
        self.assertRegex(PAGE.read_text().splitlines()[0],
                         rf'^\.TH TWIGSWEEP 1 "\d{{4}}-\d\d-\d\d" "twigsweep {re.escape(version)}" "User Commands"$')


@unittest.skipUnless(BUILD.name, "TWIGSWEEP_BUILD_DIR names no build")
class Installed(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-install-")
        self.addCleanup(folder.cleanup)
        self.root = Path(folder.name)

    def debian_package(self) -> Path:
        packaged = run(["cpack", "--config", str(BUILD / "CPackConfig.cmake"), "-G", "DEB", "-B", str(self.root)])
        self.assertEqual(packaged.returncode, 0, packaged.stdout + packaged.stderr)
        [package] = self.root.glob("*.deb")
        return package

    def test_install_gives_twigsweep_git_twigsweep_and_the_page(self):
        prefix = self.root / "prefix"
        installed = run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)])
        self.assertEqual(installed.returncode, 0, installed.stderr)
        sandbox = self.root / "sandbox"
        build_standard_clone(sandbox)
        environment = dict(base_environment(sandbox), PATH=f"{prefix / 'bin'}:{os.environ['PATH']}",
                           MANPATH=str(prefix / "share" / "man"), MANPAGER="cat", PAGER="cat", MANWIDTH="80")
        for command in [["twigsweep", "-h"], ["git", "twigsweep", "-h"]]:
            with self.subTest(command=command):
                self.assertEqual(run_program(command, env=environment).stdout, usage_text())
        shown = run_program(["git", "twigsweep", "--show"], cwd=sandbox / "work", env=environment)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("   2) current-gone  (current branch, skipped)\n", shown.stdout)
        for command in [["git", "help", "twigsweep"], ["git", "twigsweep", "--help"],
                        ["man", "-l", str(prefix / "share" / "man" / "man1" / "twigsweep.1.gz")]]:
            with self.subTest(command=command):
                page = run_program(command, env=environment)
                self.assertEqual(page.returncode, 0, page.stderr)
                self.assertIn("delete local Git branches whose upstream is gone", page.stdout)

    def test_the_debian_package_installs_and_runs(self):
        package = self.debian_package()
        depends = re.search(r"(?m)^ Depends: (.*)$", run(["dpkg-deb", "--info", str(package)]).stdout)[1]
        self.assertTrue(depends.startswith("git"), depends)
        # A program linked to shared libraries names them, the C library first of all.
        self.assertEqual("libc6" in depends, os.environ.get("TWIGSWEEP_STATIC") != "ON", depends)
        unpacked = self.root / "unpacked"
        self.assertEqual(run(["dpkg-deb", "-x", str(package), str(unpacked)]).returncode, 0)
        self.assertEqual(run_program([str(unpacked / "usr" / "bin" / "twigsweep"), "--help"]).stdout, usage_text())
        self.assertEqual(os.readlink(unpacked / "usr" / "bin" / "git-twigsweep"), "twigsweep")
        share = unpacked / "usr" / "share"
        for document in ["man/man1/twigsweep.1.gz", "doc/twigsweep/copyright", "doc/twigsweep/changelog.Debian.gz",
                         "bash-completion/completions/twigsweep", "zsh/vendor-completions/_twigsweep",
                         "zsh/vendor-completions/_git-twigsweep", "fish/vendor_completions.d/twigsweep.fish",
                         "fish/vendor_conf.d/twigsweep.fish"]:
            self.assertTrue((share / document).is_file(), document)

    def test_the_uninstall_leaves_the_prefix_as_it_found_it(self):
        cases = [
            # (what the case is, files there before, installs, a file another program adds after, kept)
            ("a new prefix with spaces, beside a file named like its first word", ["pre"], 1, None, []),
            ("a prefix in use", ["pre fix/bin/other", "pre fix/share/man/man1/other.1"], 1, None, []),
            ("installed twice", [], 2, None, []),
            ("a folder another program now uses", [], 1, "pre fix/share/zsh/site-functions/_other",
             ["pre fix/share/zsh/site-functions", "pre fix/share/zsh", "pre fix/share", "pre fix"]),
        ]
        for what, before, installs, added, kept in cases:
            with self.subTest(what):
                root = self.root / what
                prefix = root / "pre fix"
                for name in before:
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text("not twigsweep's\n")
                root.mkdir(parents=True, exist_ok=True)
                # What another program adds stays, and so do the folders that hold it.
                expected = tree(root) | ({added, *map(str, Path(added).parents)} - {"."} if added else set())
                for _ in range(installs):
                    installed = run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)])
                    self.assertEqual(installed.returncode, 0, installed.stderr)
                self.assertTrue((prefix / "bin" / "twigsweep").is_file())
                if added:
                    (root / added).write_text("not twigsweep's\n")
                removed = run(["cmake", "-P", str(BUILD / "uninstall.cmake")])
                self.assertEqual((removed.returncode, removed.stderr), (0, ""))
                self.assertEqual(tree(root), expected)
                self.assertEqual(re.findall(r"(?m)^-- Kept, as it holds other files: (.*)$", removed.stdout),
                                 [str(root / folder) for folder in kept])

    @unittest.skipUnless(os.environ.get("TWIGSWEEP_STATIC") == "ON",
                         "lintian judges the package as it ships, with the program linked statically")
    def test_the_debian_package_passes_debians_own_check(self):
        package = self.debian_package()
        # What it would say otherwise is explained in packaging/lintian-overrides.
        checked = run(["lintian", "--fail-on", "error,warning", str(package)])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


if __name__ == "__main__":
    unittest.main()
