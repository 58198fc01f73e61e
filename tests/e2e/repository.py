"""Real Git repositories in temporary folders, and runs of the built program in them.

Every Git command runs with the user's own configuration shut out: HOME is the
temporary folder and the system-wide file is ignored.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import dataclass
from pathlib import Path
from typing import BinaryIO


# The test build's program, which a suite run by hand tests when TWIGSWEEP
# names none.
BUILT = Path(__file__).resolve().parents[2] / "build" / "test" / "twigsweep"
PROGRAM = os.environ.get("TWIGSWEEP", "") or (str(BUILT) if BUILT.is_file() else "")


def require_program() -> None:
    """Fails the suite with the reason when it has no program to run, so
    that a run of no test never reads as a pass."""
    if not PROGRAM:
        raise AssertionError(f"No program to test: TWIGSWEEP names none and {BUILT} is not built "
                             "(tools/test builds it, or name one: TWIGSWEEP=/path/to/twigsweep)")
    if not os.environ.get("TWIGSWEEP"):
        print(f"Testing {PROGRAM}, the test build's program", file=sys.stderr, flush=True)
# For a program built for another machine: the emulator that runs it (qemu-user).
EMULATOR = os.environ.get("TWIGSWEEP_EMULATOR", "")


def program(*arguments: str) -> list[str]:
    """The command that runs the built program with `arguments`."""
    return [EMULATOR, PROGRAM, *arguments] if EMULATOR else [PROGRAM, *arguments]


def info_step_five() -> str:
    """The one-liner of --info's step 5, as the program prints it; --info
    runs no Git, so no configuration of the user's can reach it."""
    printed = subprocess.run(program("--info"), env={"PATH": os.environ["PATH"]}, capture_output=True, text=True,
                             timeout=60, check=True).stdout.split("\n")
    return printed[printed.index("5) Automatically delete all gone branches:") + 1].strip()

# Gone branches of the standard clone, in the order the program lists them.
GONE = ["Upper", "current-gone", "merged-a", "merged-b", "unmerged"]
CHECKED_OUT = "current-gone"


@dataclass
class Run:
    output: str
    error: str
    status: int


def base_environment(home: Path) -> dict:
    return {
        "PATH": os.environ["PATH"],
        "HOME": str(home),
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_AUTHOR_NAME": "Tess Ter",
        "GIT_AUTHOR_EMAIL": "tess@example.com",
        "GIT_COMMITTER_NAME": "Tess Ter",
        "GIT_COMMITTER_EMAIL": "tess@example.com",
        "GIT_AUTHOR_DATE": "2026-01-01T00:00:00Z",
        "GIT_COMMITTER_DATE": "2026-01-01T00:00:00Z",
    }


def quoted(text: str) -> str:
    """`text` in double quotes as Git's configuration file reads it, "#" and ";" included."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_user_config(home: Path) -> None:
    """The configuration of the test user in `home`: `main` for new
    repositories, and no automatic maintenance. Git 2.46 and later run it
    detached after a push, a commit or a fetch, so it would still be writing
    into a repository that a test copies or compares."""
    (home / ".gitconfig").write_text("[init]\n\tdefaultBranch = main\n"
                                     "[maintenance]\n\tauto = false\n[receive]\n\tautogc = false\n")


def by_bytes(names):
    return sorted(names, key=lambda name: name.encode())


def set_upstreams(work: Path, upstreams) -> None:
    """Writes (branch, remote, merge) upstream settings straight into the
    clone's configuration: any name, a leading dash included, in one go."""
    with open(work / ".git" / "config", "a", encoding="utf-8") as config:
        for name, remote, merge in upstreams:
            config.write(f'[branch {quoted(name)}]\n\tremote = {remote}\n\tmerge = {quoted(merge)}\n')


def point_origin_at(work: Path, remote: Path) -> None:
    """Sets the URL of the clone's one remote, as `git remote set-url origin`
    would, straight in its configuration (a copy of a clone needs it for
    every test)."""
    config = work / ".git" / "config"
    lines = config.read_text(encoding="utf-8").splitlines(keepends=True)
    config.write_text("".join(f"\turl = {quoted(str(remote))}\n" if line.startswith("\turl = ") else line
                              for line in lines), encoding="utf-8")


def write_wrapped_git(folder: Path, words_pattern: str, action: str, git: str | None = None) -> Path:
    """Writes into `folder` a `git` that runs the shell code `action` for
    commands matching the shell pattern, where "$GIT" is the real Git (the
    one first on PATH, or `git`), and is the real Git otherwise; gives the
    folder back.

    Call it only while no other thread of the process may start a program.
    The file is open for writing for a moment, close-on-exec, but a child
    that another thread forks in that moment holds it so until it execs,
    and a file held open for writing cannot be started ("Text file busy"),
    under its name or any that it is renamed to."""
    wrapper = folder / "git"
    folder.mkdir(parents=True, exist_ok=True)
    wrapper.write_text("#!/bin/sh\n"
                       f"GIT={git or shutil.which('git')}\n"
                       f'case "$*" in {words_pattern}) {action};; esac\n'
                       'exec "$GIT" "$@"\n')
    wrapper.chmod(0o700)
    return folder


class Sandbox:
    """A temporary folder holding a bare "remote" and a clone "work" of it.
    `settings` are environment variables on top of the base ones, for Git
    and the program alike (GIT_DEFAULT_HASH, say)."""

    def __init__(self, root: Path, settings: dict | None = None):
        self.root = root
        self.remote = root / "remote.git"
        self.work = root / "work"
        self.environment = dict(base_environment(root), **(settings or {}))

    def git(self, *words: str, cwd: Path | None = None, check: bool = True, stdin: str | None = None,
            environment: dict | None = None) -> str:
        done = subprocess.run(["git", *words], cwd=cwd or self.work, env=environment or self.environment, input=stdin,
                              capture_output=True, text=True, check=False)
        if check and done.returncode != 0:
            raise AssertionError(f"git {' '.join(words)} failed: {done.stderr}")
        return done.stdout

    def git_said(self, *words: str) -> str:
        """What Git writes on its error stream for `words`, which succeed."""
        return subprocess.run(["git", *words], cwd=self.work, env=self.environment, capture_output=True, text=True,
                              check=True).stderr

    def git_succeeds(self, *words: str, cwd: Path | None = None) -> bool:
        return subprocess.run(["git", *words], cwd=cwd or self.work, env=self.environment,
                              capture_output=True, check=False).returncode == 0

    def deleted(self, names) -> str:
        """Git's own lines for deleting `names`, their hashes abbreviated as
        Git abbreviates them there, asked of Git at once."""
        records = self.git("for-each-ref", "--format=%(refname:lstrip=2)%00%(objectname:short)", "refs/heads/")
        hashes = dict(record.split("\0") for record in records.split("\n") if record)
        return "".join(f"Deleted branch {name} (was {hashes[name]}).\n" for name in names)

    def refusal(self, name: str) -> str:
        """What this Git says when it refuses to delete the unmerged branch
        `name`, in its own words (they differ between Git versions), asked
        in a throwaway copy of the clone."""
        with tempfile.TemporaryDirectory(prefix="twigsweep-refusal-") as folder:
            copy = Path(folder) / "work"
            shutil.copytree(self.work, copy, symlinks=True)
            done = subprocess.run(["git", "branch", "-d", "--", name], cwd=copy, env=self.environment,
                                  capture_output=True, text=True, check=False)
        if done.returncode == 0:
            raise AssertionError(f"git deleted {name}, which was to be refused")
        return done.stderr

    def branches(self) -> list[str]:
        # Split at line feeds only: a name may hold Unicode white space.
        return [name for name in self.git("for-each-ref", "--format=%(refname:lstrip=2)", "refs/heads/").split("\n")
                if name]

    def add_gone_branch(self, name: str) -> None:
        """A local branch whose upstream setting names a branch the remote no longer has."""
        self.git("update-ref", f"refs/heads/{name}", "HEAD")
        self.git("config", f"branch.{name}.remote", "origin")
        self.git("config", f"branch.{name}.merge", f"refs/heads/{name}")

    def add_alias(self, name: str, target: str) -> None:
        """Branch `name` as a symbolic ref to branch `target`, its upstream gone."""
        self.git("symbolic-ref", f"refs/heads/{name}", f"refs/heads/{target}")
        set_upstreams(self.work, [(name, "origin", f"refs/heads/{name}")])

    def wrapped_git(self, words_pattern: str, action: str) -> dict:
        """An environment whose `git` runs the shell code `action` for
        commands matching the shell pattern, where "$GIT" is the real Git,
        and is the real Git otherwise."""
        folder = write_wrapped_git(self.root / "bin", words_pattern, action)
        return dict(self.environment, PATH=f"{folder}:{os.environ['PATH']}")

    def failing_git(self, words_pattern: str, complaint: str) -> dict:
        """An environment whose `git` fails with status 3 and `complaint` for
        commands matching the shell pattern, and is the real Git otherwise."""
        return self.wrapped_git(words_pattern, f'echo "{complaint}" >&2; exit 3')

    def run(self, *arguments: str, stdin: bytes | BinaryIO = b"", cwd: Path | None = None,
            environment: dict | None = None, merge_error: bool = False, stdout=subprocess.PIPE,
            pass_fds=(), launcher=()) -> Run:
        """Runs the program here. `stdin` is the bytes it reads or a file to
        read from; `stdout` may be a file to write to instead of the capture;
        `launcher` is a command that starts it (`nohup`, say)."""
        given = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
        done = run_bounded([*launcher, *program(*arguments)], cwd=cwd or self.work, **given,
                           env=environment or self.environment, stdout=stdout, pass_fds=pass_fds,
                           stderr=subprocess.STDOUT if merge_error else subprocess.PIPE)
        return Run((done.stdout or b"").decode("utf-8", "surrogateescape"),
                   (done.stderr or b"").decode("utf-8", "surrogateescape"), done.returncode)


# How long a test waits for a text the program is to show. The program
# shows each of its texts well within a second even on a loaded machine of
# two cores, under a sanitizer or an emulator: the deadline only bounds a
# hang, so that a changed text fails in seconds, naming what never came.
TEXT_DEADLINE = 10
# How long a whole run may take once it has all its answers. The longest
# run of the suites takes about a second (thousands of branches, under
# qemu-user or the sanitizers, on a loaded machine); a run that waits for
# an answer it was given already, or reads none, ends here.
RUN_DEADLINE = 10

# The first wait of this process that ran out, or "". A program that hung
# once hangs the same in the next test: each later wait fails at once,
# naming the first, so that a suite fails in seconds, not in minutes.
_first_hang = ""


def ran_out(message: str) -> AssertionError:
    global _first_hang
    _first_hang = _first_hang or message
    return AssertionError(message)


def no_hang_yet() -> None:
    if _first_hang:
        raise AssertionError(f"not waited for: an earlier wait of this suite ran out ({_first_hang})")


def run_bounded(command: list, deadline: float = RUN_DEADLINE, **settings) -> subprocess.CompletedProcess:
    """subprocess.run of the program, held to `deadline`: a run that has
    not ended by then is killed and fails the test with what it had
    shown. `settings` are subprocess.run's (input, env, capture_output...)."""
    no_hang_yet()
    try:
        return subprocess.run(command, **settings, timeout=deadline, check=False)
    except subprocess.TimeoutExpired as expired:
        raise ran_out(f"{' '.join(map(str, command))!r} did not end within {deadline} s; "
                    f"it had shown {expired.stdout!r}, on standard error {expired.stderr!r}") from None


def communicate_bounded(process: subprocess.Popen, keys: bytes | None = None, deadline: float = RUN_DEADLINE,
                        shown: bytes = b"") -> tuple[bytes, bytes]:
    """Popen.communicate held to `deadline`: a program that has not ended
    by then is killed and fails the test with what it had shown."""
    if _first_hang:
        process.kill()
        no_hang_yet()
    try:
        return process.communicate(keys, timeout=deadline)
    except subprocess.TimeoutExpired:
        process.kill()
        raise ran_out(f"the program did not end within {deadline} s; it had shown {shown!r}") from None


def read_to_end(stream: BinaryIO | int, deadline: float = RUN_DEADLINE) -> bytes:
    """All that `stream` (a pipe, or its descriptor) gives until the
    program closes it, within `deadline`."""
    no_hang_yet()
    descriptor = stream if isinstance(stream, int) else stream.fileno()
    received = b""
    ends = time.monotonic() + deadline
    while True:
        ready, _, _ = select.select([descriptor], [], [], max(ends - time.monotonic(), 0))
        if not ready:
            raise ran_out(f"the program's output did not end within {deadline} s; it had shown {received!r}")
        chunk = os.read(descriptor, 65536)
        if not chunk:
            return received
        received += chunk


class Session:
    """The program started with its standard output on a pipe, read as it
    comes: each wait for a text has a deadline, each answer is sent only
    after its prompt, and the end is waited for within RUN_DEADLINE.
    `settings` are subprocess.Popen's (cwd, env, stdin, stderr...)."""

    def __init__(self, command: list, **settings):
        no_hang_yet()
        settings.setdefault("stdin", subprocess.PIPE)
        settings.setdefault("stderr", subprocess.PIPE)
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, **settings)
        self.shown = b""
        self.said = b""  # what was read of standard error before the end

    @property
    def pid(self) -> int:
        return self.process.pid

    def wait_for(self, text: str | bytes, deadline: float = TEXT_DEADLINE) -> str:
        """Reads on until the output so far ends with `text`; gives it all."""
        expected = text.encode() if isinstance(text, str) else text
        return self.wait_until(lambda shown: shown.endswith(expected), repr(expected), deadline)

    def wait_until(self, seen, what: str, deadline: float = TEXT_DEADLINE) -> str:
        """Reads on until `seen` holds for the output so far (bytes), which
        it gives; `what` names it when it never does."""
        return self._read_until("shown", self.process.stdout, seen, what, deadline)

    def wait_for_error(self, text: str, deadline: float = TEXT_DEADLINE) -> str:
        """Reads standard error on until what it holds so far ends with
        `text`; gives it all. `finish` gives it again, with the rest."""
        expected = text.encode()
        return self._read_until("said", self.process.stderr, lambda said: said.endswith(expected), repr(expected),
                                deadline)

    def _read_until(self, kept: str, stream, seen, what: str, deadline: float) -> str:
        """Reads `stream` on into the attribute `kept` until `seen` holds for it."""
        ends = time.monotonic() + deadline
        descriptor = stream.fileno()
        while not seen(getattr(self, kept)):
            ready, _, _ = select.select([descriptor], [], [], max(ends - time.monotonic(), 0))
            if not ready:
                raise ran_out(f"waited {deadline} s for {what}; came instead: {getattr(self, kept)!r}")
            chunk = os.read(descriptor, 65536)
            if not chunk:
                raise AssertionError(f"the stream ended before {what}; came instead: {getattr(self, kept)!r}, "
                                     f"then status {self.process.wait(timeout=RUN_DEADLINE)}")
            setattr(self, kept, getattr(self, kept) + chunk)
        return getattr(self, kept).decode("utf-8", "surrogateescape")

    def answer(self, prompt: str, keys: bytes) -> None:
        """Types `keys` once the output ends with `prompt`, never before."""
        self.wait_for(prompt)
        self.process.stdin.write(keys)
        self.process.stdin.flush()

    def finish(self, keys: bytes | None = None, deadline: float = RUN_DEADLINE) -> Run:
        """Sends `keys` (none: the input stays as it is), closes the input,
        and waits for the end: the whole run, what was read before included."""
        output, error = communicate_bounded(self.process, keys, deadline, self.shown)
        return Run((self.shown + (output or b"")).decode("utf-8", "surrogateescape"),
                   (self.said + (error or b"")).decode("utf-8", "surrogateescape"), self.process.returncode)

    def kill(self) -> None:
        """Ends a run that a failed test leaves behind."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=RUN_DEADLINE)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            if stream:
                stream.close()


def run_changing(box: Sandbox, arguments, selection: bytes, change):
    """Runs the program in `box`, answers `selection` at the selection
    prompt (none under --all), and calls `change` once the confirmation is
    asked, before answering y. Gives the run and what `change` returned."""
    session = Session(program(*arguments), cwd=box.work, env=box.environment)
    try:
        if selection:
            session.answer(ASK, selection)
        session.wait_for(CONFIRM)
        changed = change()
        return session.finish(b"y\n"), changed
    finally:
        session.kill()


def start_clone(root: Path, settings: dict | None = None) -> Sandbox:
    """A bare remote and a clone of it in `root`, with one commit on main, pushed."""
    box = Sandbox(root, settings)
    root.mkdir(parents=True, exist_ok=True)
    write_user_config(root)
    box.git("init", "--quiet", "--bare", str(box.remote), cwd=root)
    box.git("clone", "--quiet", str(box.remote), str(box.work), cwd=root)
    box.git("commit", "--quiet", "--allow-empty", "-m", "first")
    box.git("push", "--quiet", "-u", "origin", "main")
    return box


def build_standard_clone(root: Path, settings: dict | None = None) -> None:
    """A remote and a clone with merged and unmerged gone branches, a gone
    branch checked out, a branch without upstream and one whose upstream lives."""
    box = start_clone(root, settings)
    for name in ["Upper", "current-gone", "merged-a", "merged-b", "live"]:
        box.git("branch", name)
    box.git("checkout", "--quiet", "-b", "unmerged")
    box.git("commit", "--quiet", "--allow-empty", "-m", "work that exists nowhere else")
    box.git("checkout", "--quiet", CHECKED_OUT)
    box.git("branch", "local-only")
    box.git("push", "--quiet", "-u", "origin", *GONE, "live")
    box.git("push", "--quiet", "origin", "--delete", *GONE)


# The standard clones made in this process, by their settings, each with
# the folder that holds it until the process ends. Tests only copy them.
_templates: dict = {}


def standard_template(settings: dict) -> Path:
    """The standard clone made with `settings`, made once for every test
    class of a suite that asks for the same."""
    key = tuple(sorted(settings.items()))
    if key not in _templates:
        root = tempfile.TemporaryDirectory(prefix="twigsweep-template-")
        build_standard_clone(Path(root.name) / "sandbox", settings)
        _templates[key] = root
    return Path(_templates[key].name) / "sandbox"


class SandboxTest(unittest.TestCase):
    """Gives each test its own copy of the standard clone, made with the
    class's `settings` in the environment."""

    template: Path
    settings: dict = {}

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.template = standard_template(cls.settings)

    def setUp(self):
        self.box = self.fresh_box()

    def fresh_box(self) -> Sandbox:
        """A new copy of the standard clone, for one test or one case of it."""
        folder = tempfile.TemporaryDirectory(prefix="twigsweep-e2e-")
        self.addCleanup(folder.cleanup)
        root = Path(folder.name) / "sandbox"
        shutil.copytree(self.template, root, symlinks=True)
        box = Sandbox(root, self.settings)
        point_origin_at(box.work, box.remote)
        return box

    def assertRun(self, run: Run, output: str, error: str = "", status: int = 0):
        self.assertEqual(run.output, output)
        self.assertEqual(run.error, error)
        self.assertEqual(run.status, status)


def listing(gone=tuple(GONE), current=CHECKED_OUT) -> str:
    """The report up to the numbered list, as the program prints it."""
    lines = "".join(f"  {number:2d}) {name}{'  (current branch, skipped)' if name == current else ''}\n"
                    for number, name in enumerate(gone, start=1))
    return ("Git fetch with prune...\n\nLocal branches found with a deleted remote (gone):\n\n" + lines)


ASK = "\nEnter your selection, e.g. 1,3-5 or all. Leave blank to cancel.\nSelection: "
CONFIRM = "Really delete? (y/N): "
CANCELLED = "Cancelled, nothing was deleted.\n"
NOTHING = "Nothing to delete (current branch will not be deleted).\n"
TIP = "Tip: without --force, Git only deletes branches it considers safe.\n"
WHERE_WORK_IS = "\nWhere their work is:\n"


def final_list(names) -> str:
    return "\nThe following branches will be deleted:\n" + "".join(f"  - {name}\n" for name in names) + "\n"


def changes_in(name: str, current: str = CHECKED_OUT) -> str:
    """The line of "Where their work is:" for a refused branch whose
    changes the checked-out branch `current` holds already."""
    return (f"  {name}: its changes are in {current} already (a squash or rebase merge), "
            "so --force loses none of them.\n")


def commits_not_in(name: str, count: int, current: str = CHECKED_OUT) -> str:
    """The line of "Where their work is:" for a refused branch with `count`
    commits that the checked-out branch `current` lacks, both names such
    as a shell reads as they stand (the program quotes others)."""
    return (f"  {name}: {count} {'commit' if count == 1 else 'commits'} not in {current}: "
            f"git log {current}..{name}\n")


# The standard clone's unmerged branch holds one empty commit: nothing of
# its work is missing from the checked-out branch.
UNMERGED_WORK = (changes_in("unmerged"),)


def interrupted_report(left, not_attempted=0, tip=False) -> str:
    """The report after an interrupt: the branches `left`, of which
    `not_attempted` were never handed to Git, with the tip where `tip`."""
    return ("\nInterrupted, these branches were not deleted:\n" + "".join(f"{name}\n" for name in left)
            + (f"Not attempted: {not_attempted} of them.\n" if not_attempted else "") + (TIP if tip else ""))


def transcript(gone=tuple(GONE), current=CHECKED_OUT, *, asked=True, chosen=(), git_said="", refused=(),
               tip=True, work=(), report=None) -> str:
    """A whole dialogue that ends in deletions, as the program prints it: the
    list, the selection prompt (unless `asked` is false, as under --all), the
    final list of the `chosen` branches, the confirmation, what Git said while
    deleting, and the report naming the `refused` branches, with the tip
    unless `tip` is false, then "Where their work is:" with the lines `work`
    where there are any; or `report` in its place where it is given."""
    if report is None:
        report = ("\nDone, but these branches could not be deleted:\n" + "".join(f"{name}\n" for name in refused)
                  + (TIP if tip else "") if refused else "Done.\n")
        if work:
            report += WHERE_WORK_IS + "".join(work)
    return (listing(gone, current) + (ASK if asked else "") + final_list(chosen) + CONFIRM
            + "\nDeleting branches...\n" + git_said + report)
