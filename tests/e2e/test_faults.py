"""The program's report under faults: each system call it makes failed in
turn (strace's fault injection, into the program alone, not Git), and Gits
that fail after their work, die part-way, cut their output or start late.

Whatever fails, a run must keep to these rules:
  (a) no branch is deleted that was not chosen;
  (b) status 0 only when every line of the report is true: the list is the
      gone branches, "Done." means every branch of the final list is gone,
      a branch named as not deleted is still there, a line of "Where their
      work is:" is the clean run's line for such a branch, a cancel deleted
      nothing; where that part could not be told, a line on standard error
      says so in its place;
  (c) otherwise the status is 1 and standard error holds a failure line;
  (d) no hang, crash or abort;
  (e) a call that was only interrupted, or a user's stream that was only
      not ready, is retried, and the run ends exactly as the clean one.
"""

import concurrent.futures
import itertools
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from collections import Counter
from dataclasses import dataclass, replace
from pathlib import Path

from repository import (CANCELLED, NOTHING, PROGRAM, RUN_DEADLINE, TIP, WHERE_WORK_IS, Run, Sandbox, base_environment,
                        program, run_bounded, standard_template, write_wrapped_git)

STRACE = shutil.which("strace")
# A run under strace, or with a stand-in that starts late, beside the
# others of the pool: twice a plain run's deadline.
FAULT_RUN_DEADLINE = 2 * RUN_DEADLINE
# The programs the stand-in Gits run, by their paths: the program's search
# path is Git's folder alone, which holds nothing else when the `git` found
# first is a wrapper in a folder of its own (a logging script, a shim).
TOOL = {name: shutil.which(name) or name for name in ("cat", "head", "sleep")}

# The errors each call is given, and why each is one it can really return
# there. Calls the program makes that are left out: those of the C
# library's start-up, before the program's own code runs; close, munmap,
# rt_sigaction, rt_sigprocmask and prlimit64 (inside posix_spawn), whose
# only errors would be the program's own mistakes (EBADF, EINVAL), not
# faults of the system; fcntl's F_SETFL on a pipe the program just made,
# the same; and fcntl's F_GETFD, whose one error, EBADF, means a closed
# standard stream, which the dialogue with closed input has for real.
USER_STREAM_ERRORS = {
    # EINTR: a signal arrived; EAGAIN: a stream handed over non-blocking;
    # EIO: a terminal hung up, a disk failed.
    "read": ["EINTR", "EAGAIN", "EIO"],
    # ENOSPC: a full disk behind a redirected standard output.
    "write": ["EINTR", "EAGAIN", "EIO", "ENOSPC"],
}
PIPE_ERRORS = {
    # Git's output comes through a blocking pipe: a signal interrupts it;
    # EIO stands for any read that fails there, which must be named.
    "read": ["EINTR", "EIO"],
    # Git's input goes through the program's non-blocking end of a pipe:
    # a signal, a full pipe, a Git that stopped reading.
    "write": ["EINTR", "EAGAIN", "EPIPE"],
}
# poll waits on a user's stream that was not ready, and on Git's pipes
# while its input is written: a signal; memory for the kernel's table.
POLL_ERRORS = ["EINTR", "ENOMEM"]
CALL_ERRORS = {
    "pipe2": ["EMFILE", "ENFILE"],  # the descriptor limits, the process's and the system's
    "clone3": ["EAGAIN", "ENOMEM"],  # the process limit (ulimit -u), memory
    "wait4": ["EINTR", "ECHILD"],  # a signal; a child reaped by someone else
    "access": ["EACCES"],  # a search-path folder the user may not search
    "newfstatat": ["EACCES"],  # the same, found by the look-up's first call
    "openat": ["EMFILE", "EACCES"],  # the null device for a closed stream: no descriptor left, a strict sandbox
    "mmap": ["ENOMEM"],  # memory: a new child's stack, a large buffer
    "poll": POLL_ERRORS,
}
RETRIED = {"EINTR"}
TRACED_FAULTS = sorted({*USER_STREAM_ERRORS, *CALL_ERRORS})
TRACED = [*TRACED_FAULTS, "rt_sigaction"]

# Texts with which the program ends a failed run.
FAILURE_LINE = re.compile(r"^(Error: |Output failed: |Input failed: |Fetch failed: |Failed to run git |"
                          r"Git could not be found or started: |Could not tell whether this is a Git work tree: |"
                          r"Could not confirm which branches are gone: |Could not tell which branch is checked out: |"
                          r"Could not check the chosen branches before deleting them: |"
                          r"Could not check which branches remain: )")
# Said in place of "Where their work is:" when that could not be told; the
# report stands without it, and so does its status 0.
WORK_UNKNOWN = "Could not tell where their work is: "
LISTED = re.compile(r"^ +\d+\) (\S+)")
FINAL = re.compile(r"^  - (\S+)$")
NOT_DELETED_HEADING = "Done, but these branches could not be deleted:"
TIP_LINE = TIP.rstrip("\n")
WORK_HEADING = WHERE_WORK_IS.strip("\n")
WORK_LINE = re.compile(r"^  (\S+): ")
ENDINGS = (CANCELLED, NOTHING)


@dataclass(frozen=True)
class Dialogue:
    name: str
    arguments: tuple
    answers: bytes
    closed_input: bool = False
    # Git refuses a branch without --force, so the report tells where its work is.
    tells_work: bool = False


DIALOGUES = [
    Dialogue("list only", ("--show",), b""),
    # merged-a is deleted, unmerged is refused by Git.
    Dialogue("a selection, then y", (), b"3,5\ny\n", tells_work=True),
    Dialogue("--all --force", ("--all", "--force"), b"y\n"),
    Dialogue("a cancel", (), b"\n"),
    Dialogue("closed input", (), b"", closed_input=True),
]

# Git commands as the program issues them (shell patterns of their words),
# and what a stand-in Git that wraps the real one does to them.
# The listing of the local branches runs twice, the same words each time:
# before the deletions (the lease) and after them (the branch check); a
# number says which of a command's calls the stand-in fails.
LOCAL_BRANCHES = '*"for-each-ref --format=%(refname)%00%(objectname)%00%(objectname:short)"*'
# Those that tell where the work of the refused branches is, which run only
# in a dialogue that `tells_work`.
WORK_COMMANDS = {
    "work listing": '*"for-each-ref --format=%(refname)%00%(objectname)%00%(symref)%00%(upstream)"*',
    "rev-parse --verify": '*"rev-parse --verify HEAD^{commit}"',
    "rev-list --stdin": '*"rev-list --parents --stdin"',
    "rev-list --topo-order": '*"rev-list --parents --topo-order "*',
    "diff-tree": '*"diff-tree --stdin "*',
    "patch-id": '*"patch-id --stable"',
}
GIT_COMMANDS = {
    "rev-parse": '*"rev-parse --git-dir --git-common-dir --is-inside-work-tree"',
    "fetch": '"fetch --prune"',
    "branch -vv": '*"branch -vv"',
    "ref listing": '*"for-each-ref --format=%(refname)%00%(upstream)"*',
    "lease": (LOCAL_BRANCHES, 1),
    "symbolic-ref": '*"symbolic-ref --quiet HEAD"',
    "deletion": '"branch -"[dD]" -- "*',
    "branch check": (LOCAL_BRANCHES, 2),
    **WORK_COMMANDS,
}
# Each stand-in marks that its fault happened ("$FIRED"): a fault that
# never happened proves nothing.
GIT_FAULTS = {
    "fails after its work": ': > "$FIRED"; "$GIT" "$@"; exit 1',
    "is killed part-way": f': > "$FIRED"; "$GIT" "$@" | {TOOL["head"]} -c 20; kill -KILL $$',
    # Only output there is can be cut: the commands of WITHOUT_OUTPUT are
    # not given this fault.
    "cuts its output, status 0": '"$GIT" "$@" > "$FIRED.out"; [ -s "$FIRED.out" ] && : > "$FIRED"; '
                                 f'{TOOL["head"]} -c -3 "$FIRED.out"; exit 0',
    "starts late": f': > "$FIRED"; {TOOL["sleep"]} 1',
}
# What prints nothing on standard output here: the fetch; patch-id, whose
# one change to compare in the standard clone is empty.
WITHOUT_OUTPUT = {"fetch", "patch-id"}


def errors_anywhere(call: str) -> set:
    """The errors of `call` that it can return wherever the program makes
    it: on a user's stream and on Git's pipes alike."""
    if call in USER_STREAM_ERRORS:
        return set(USER_STREAM_ERRORS[call]) & set(PIPE_ERRORS.get(call, []))
    return set(CALL_ERRORS.get(call, []))


def search_path(git: str | None = None) -> str:
    """The program's search path in every run: the folder of `git` (the one
    first on PATH) alone, so that the look-ups stay few, and a look-up that
    fails cannot be saved by another entry that reaches the same Git (on
    Debian /usr/bin and /bin are one folder)."""
    return os.path.dirname(git or shutil.which("git"))


def stand_in(command: str, action: str) -> dict:
    """The words pattern of `command` and what its stand-in does: `action`
    at every call, or at the numbered call alone (each run counts its own
    calls), the real Git at the others."""
    words = GIT_COMMANDS[command]
    if isinstance(words, str):
        return {"git_words": words, "git_action": action}
    words, call = words
    return {"git_words": words,
            "git_action": f'calls=$(($({TOOL["cat"]} "$FIRED.calls" 2>/dev/null || echo 0) + 1)); '
                          'echo "$calls" > "$FIRED.calls"; '
                          f'if [ "$calls" = {call} ]; then {action}; fi'}


@dataclass
class Outcome:
    run: Run
    branches: list
    fired: bool = False  # whether the run's fault happened
    made: int = 0  # the calls of the kind its strace fault fails that the run made

    def as_run(self) -> tuple:
        """What the user and the repository see, to compare with the clean run."""
        return self.run, self.branches


@dataclass(frozen=True)
class Fault:
    """One run's fault: strace arguments, or a stand-in Git's action."""
    label: str
    call: str = ""  # the system call or the Git command it fails
    strace: tuple = ()
    git_words: str = ""
    git_action: str = ""
    retried: bool = False  # rule (e): it must end as the clean run
    # A strace fault of one call: its error and the number of the call it fails.
    error: str = ""
    when: int = 0
    # A write of the failure line itself: where it fails there is nothing
    # left to tell, so only the status can say it.
    failure_line_lost: bool = False


class Faults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("TWIGSWEEP names no program")
        if not STRACE:
            raise unittest.SkipTest("strace is not installed (Debian package strace; tools/test installs it)")
        probe = subprocess.run([STRACE, "-o", "/dev/null", "true"], capture_output=True, text=True, check=False)
        if probe.returncode != 0:
            raise unittest.SkipTest(f"strace cannot trace here: {probe.stderr.strip()}")
        alone = subprocess.run(["git", "--version"], env=dict(os.environ, PATH=search_path()), capture_output=True,
                               text=True, check=False)
        if alone.returncode != 0:
            raise unittest.SkipTest(f"the git first on PATH ({shutil.which('git')}) does not run with its folder alone "
                                    f"as the search path, which the suite gives the program: {alone.stderr.strip()}")
        cls.template = standard_template({})

    def environment(self, root: Path) -> dict:
        return dict(base_environment(root), PATH=search_path())

    def run_once(self, dialogue: Dialogue, fault: Fault, trace: Path | None = None,
                 stand_in: Path | None = None) -> Outcome:
        """One run under `fault`; a Git fault's stand-in Git is the one in
        the folder `stand_in`, written beforehand (see `run_all`)."""
        with tempfile.TemporaryDirectory(prefix="twigsweep-fault-") as folder:
            root = Path(folder) / "sandbox"
            shutil.copytree(self.template, root, symlinks=True)
            box = Sandbox(root)
            environment = self.environment(root)
            fired_mark = Path(folder) / "fired"
            if fault.git_action:
                environment = dict(environment, PATH=f"{stand_in}:{environment['PATH']}", FIRED=str(fired_mark))
            command = program(*dialogue.arguments)
            if dialogue.closed_input:
                command = ["/bin/sh", "-c", 'exec "$0" "$@" <&-', *command]
            trace = trace or (Path(folder) / "trace" if fault.strace else None)
            if trace:
                command = [STRACE, "-qq", "-o", str(trace), *fault.strace, *command]
            try:
                done = run_bounded(command, FAULT_RUN_DEADLINE, cwd=box.work, env=environment,
                                   input=dialogue.answers, capture_output=True)
            except AssertionError as hang:
                self.fail(f"{dialogue.name}, {fault.label}: {hang}")
            run = Run(done.stdout.decode("utf-8", "surrogateescape"), done.stderr.decode("utf-8", "surrogateescape"),
                      done.returncode)
            # strace marks each call it failed, or made take nothing.
            traced = trace.read_text(errors="replace") if fault.strace else ""
            fired = fired_mark.exists() if fault.git_action else "(INJECTED)" in traced
            made = sum(line.startswith(f"{fault.call}(") for line in traced.splitlines())
            return Outcome(run, box.branches(), fired, made)

    def replanned(self, dialogue: Dialogue, fault: Fault, outcome: Outcome) -> tuple:
        """`fault` and its run, or, where the run never came to the call the
        fault was planned for, a run with it planned for the last such call
        the run made, until one does. How many reads and polls a run makes
        of Git's pipes depends on how Git's output arrives, so the clean
        trace's count is not every run's; a run that made fewer calls
        proves nothing either way. Only an error that every call of the
        kind can return is planned again, and each plan is for an earlier
        call than the last, so it ends."""
        while not outcome.fired and fault.error in errors_anywhere(fault.call) and \
                0 < outcome.made < fault.when:
            when = outcome.made
            fault = replace(fault, label=f"{fault.call} {fault.error}, planned again", when=when,
                            strace=("-e", f"trace={fault.call}", "-e",
                                    f"inject={fault.call}:error={fault.error}:when={when}"))
            outcome = self.run_once(dialogue, fault)
        return fault, outcome

    def occurrences(self, dialogue: Dialogue, clean: Outcome) -> list:
        """The program's own calls in a clean traced run, as (call, its
        number among calls of its name, descriptor or None), from the one
        that makes SIGPIPE ignored (the program's first) on."""
        with tempfile.TemporaryDirectory(prefix="twigsweep-trace-") as folder:
            trace = Path(folder) / "trace"
            traced = self.run_once(dialogue, Fault("traced", strace=("-e", "trace=" + ",".join(TRACED))), trace)
            self.assertEqual(traced.as_run(), clean.as_run(), f"{dialogue.name}: strace changes the clean run")
            lines = trace.read_text(errors="replace").splitlines()
        counts = Counter()
        found = []
        started = False
        for line in lines:
            match = re.match(r"^(\w+)\((\d*)", line)
            if not match:
                continue
            call = match.group(1)
            counts[call] += 1
            if line.startswith("rt_sigaction(SIGPIPE, {sa_handler=SIG_IGN"):
                started = True
            # A coverage build writes its counts at the end: not the program's own calls.
            if ".gcda" in line:
                break
            if started and call != "rt_sigaction":
                found.append((call, counts[call], int(match.group(2)) if match.group(2) else None))
        self.assertTrue(started, f"{dialogue.name}: the program's first call, SIGPIPE made ignored, is not in the "
                                 "trace, so none of its own calls can be told apart")
        return found

    def faults_for(self, occurrences) -> list:
        faults = []
        polls = 0  # the polls so far, which the wait after an EAGAIN comes after
        for call, number, descriptor in occurrences:
            user_stream = descriptor in (0, 1, 2)
            error_stream_write = call == "write" and descriptor == 2
            if call == "poll":
                polls = number
            if call in USER_STREAM_ERRORS:
                errors = USER_STREAM_ERRORS[call] if user_stream else PIPE_ERRORS.get(call, [])
            else:
                errors = CALL_ERRORS.get(call, [])
            if call == "write":
                # A write that takes nothing: no stream or pipe should do
                # it, and the program must neither spin nor take it for
                # written.
                faults.append(Fault("write takes nothing", "write", ("-e", "trace=write", "-e",
                                                                     f"inject=write:retval=0:when={number}"),
                                    failure_line_lost=error_stream_write))
            for error in errors:
                injection = ("-e", f"trace={call}", "-e", f"inject={call}:error={error}:when={number}")
                # A read or write of an end that is non-blocking (a user's
                # stream handed over so, Git's input): EAGAIN says to wait.
                waits = call in USER_STREAM_ERRORS and error == "EAGAIN"
                faults.append(Fault(f"{call} {error}", call, injection, retried=error in RETRIED or waits,
                                    failure_line_lost=error_stream_write, error=error, when=number))
                if user_stream and waits:
                    # The wait that follows, failed once.
                    for poll_error in POLL_ERRORS:
                        faults.append(Fault(f"poll {poll_error}", "poll",
                                            ("-e", f"trace={call},poll", "-e",
                                             f"inject={call}:error=EAGAIN:when={number}", "-e",
                                             f"inject=poll:error={poll_error}:when={polls + 1}"),
                                            retried=poll_error in RETRIED,
                                            failure_line_lost=error_stream_write))
        return faults

    def check(self, dialogue: Dialogue, fault: Fault, clean: Outcome, before: list, outcome: Outcome) -> str:
        """The rule the run broke, or "" when it kept to all."""
        run = outcome.run
        clean_lines = clean.run.output.splitlines()
        lines = run.output.splitlines()
        if not outcome.fired:
            return "the fault never happened, so the run proves nothing"
        chosen = {match.group(1) for match in map(FINAL.match, clean_lines) if match}
        deleted = set(before) - set(outcome.branches)
        if not deleted <= chosen:
            return f"(a) deleted what was not chosen: {sorted(deleted - chosen)}"
        if run.status < 0 or run.status > 2 or "terminate called" in run.error:
            return f"(d) ended by a signal or an abort: status {run.status}"
        if fault.retried and outcome.as_run() != clean.as_run():
            return "(e) not the clean run"
        if run.status != 0:
            # Not always the last line: a Git whose end was lost may still write.
            named = any(FAILURE_LINE.match(line) for line in run.error.splitlines())
            if run.status != 1 or not (named or fault.failure_line_lost):
                return f"(c) status {run.status} without a failure line"
            return ""
        # The whole list, its marker included, and the whole final list.
        if [line for line in lines if LISTED.match(line)] != [line for line in clean_lines if LISTED.match(line)]:
            return "(b) status 0 without the list of gone branches as the clean run shows it"
        final = [line for line in lines if FINAL.match(line)]
        if final and final != [line for line in clean_lines if FINAL.match(line)]:
            return "(b) status 0 with another final list than the clean run's"
        final_names = {FINAL.match(line).group(1) for line in final}
        untold = [line for line in run.error.splitlines() if line.startswith(WORK_UNKNOWN)]
        if "Done.\n" in run.output or NOT_DELETED_HEADING in lines:
            report = Report(lines)
            if set(report.not_deleted) != final_names & set(outcome.branches):
                return (f"(b) the report names {sorted(report.not_deleted)} as not deleted; "
                        f"left: {sorted(final_names & set(outcome.branches))}")
            if report.rest:
                return f"(b) the report ends in lines of no part of it: {report.rest}"
            return self.check_work(report, Report(clean_lines), untold)
        elif untold:
            return "(b) where their work is could not be told, though there is no report"
        elif dialogue.arguments != ("--show",) and deleted:
            return f"(b) status 0 with no report, but {sorted(deleted)} deleted"
        elif dialogue.arguments != ("--show",) and not run.output.endswith(ENDINGS):
            return "(b) status 0 with no ending"
        return ""

    @staticmethod
    def check_work(report: "Report", clean: "Report", untold: list) -> str:
        """The rule that the part "Where their work is:" of a report of
        status 0 broke, or "" when it kept to all: each line is the clean
        run's line for a branch the report names, after Git's refusals, and
        where the part is left out of a report that names what the clean one
        names, a failure line says why."""
        if report.work is not None:
            if not report.work:
                return f"(b) {WORK_HEADING!r} with no line under it"
            if untold or not report.tip:
                return (f"(b) {WORK_HEADING!r} without the tip about Git's refusals before it, or beside the line "
                        "that says it could not be told")
            false = [line for line in report.work if line not in (clean.work or [])
                     or WORK_LINE.match(line).group(1) not in report.not_deleted]
            if false:
                return f"(b) lines of {WORK_HEADING!r} that are not the clean run's for a branch left: {false}"
            return ""
        if untold and not report.tip:
            return "(b) where their work is could not be told, after no refusal of Git's"
        told_by_clean = clean.work is not None and (report.not_deleted, report.tip) == (clean.not_deleted, clean.tip)
        if told_by_clean and not untold:
            return f"(b) {WORK_HEADING!r} left out without a line that says why"
        return ""

    def run_all(self, dialogue: Dialogue, faults: list, clean: Outcome, before: list, tally: dict,
                settled: set | None = None) -> list:
        """Runs `faults` in `dialogue` and gives the rules they broke. The
        faults whose run ended, or came out as the clean one, go into
        `settled` when it is given."""
        broken = []
        with tempfile.TemporaryDirectory(prefix="twigsweep-stand-ins-") as stand_ins:
            # Every stand-in Git is written before the pool's threads start,
            # none while they run: see write_wrapped_git.
            folders = [write_wrapped_git(Path(stand_ins) / str(number), fault.git_words, fault.git_action)
                       if fault.git_action else None for number, fault in enumerate(faults)]
            with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
                results = list(pool.map(lambda fault, folder: (fault, self.run_once(dialogue, fault, stand_in=folder)),
                                        faults, folders))
        results = [self.replanned(dialogue, fault, outcome) for fault, outcome in results]
        for fault, outcome in results:
            as_clean = outcome.as_run() == clean.as_run()
            counts = tally.setdefault(fault.call, Counter())
            counts["planned"] += 1
            counts["fired"] += outcome.fired
            counts[f"{fault.label}: " + ("as the clean run" if as_clean else f"status {outcome.run.status}")] += 1
            if settled is not None and outcome.fired and (as_clean or outcome.run.status != 0):
                settled.add(fault.strace)
            rule = self.check(dialogue, fault, clean, before, outcome)
            if rule:
                broken.append(f"{dialogue.name}, {fault.label} ({' '.join(fault.strace) or fault.git_action}): "
                              f"{rule}\n  output: {outcome.run.output!r}\n  error: {outcome.run.error!r}")
        return broken

    def test_every_run_keeps_to_the_rules(self):
        system_tally = {}
        git_tally = {}
        broken = []
        # Every dialogue makes the same calls as "list only" up to the list,
        # so a fault there that ended that run, or left it as the clean one,
        # does the same in every other; only the rest are run again there.
        settled = set()
        not_run_again = 0
        # Every clean run first: a program that hangs in one fails the
        # suite before the faults' runs.
        cleans = [self.run_once(dialogue, Fault("clean")) for dialogue in DIALOGUES]
        for dialogue, clean in zip(DIALOGUES, cleans):
            with self.subTest(dialogue=dialogue.name):
                self.assertEqual(Report(clean.run.output.splitlines()).work is not None, dialogue.tells_work,
                                 f"{dialogue.name}: where the work is, told or not, as the dialogue says")
                before = Sandbox(self.template).branches()
                faults = self.faults_for(self.occurrences(dialogue, clean))
                if dialogue.name == "list only":
                    broken += self.run_all(dialogue, faults, clean, before, system_tally, settled)
                else:
                    if not dialogue.closed_input:
                        not_run_again += sum(fault.strace in settled for fault in faults)
                        faults = [fault for fault in faults if fault.strace not in settled]
                    broken += self.run_all(dialogue, faults, clean, before, system_tally)
                if dialogue.name in ("a selection, then y", "--all --force"):
                    git_faults = [Fault(f"{command} {what}", command, **stand_in(command, action),
                                        retried=what == "starts late")
                                  for command in GIT_COMMANDS
                                  if command not in WORK_COMMANDS or dialogue.tells_work
                                  for what, action in GIT_FAULTS.items()
                                  if not (command in WITHOUT_OUTPUT and what.startswith("cuts"))]
                    broken += self.run_all(dialogue, git_faults, clean, before, git_tally)
        print(summary("System-call faults", system_tally)
              + f"  settled by the list-only runs, not run again: {not_run_again}\n")
        print(summary("Git faults", git_tally))
        # Every call the suite means to fail must have failed somewhere.
        for call in TRACED_FAULTS:
            if system_tally.get(call, Counter())["fired"] == 0:
                broken.append(f"{call}: no fault of it ever happened")
        for command in GIT_COMMANDS:
            if git_tally.get(command, Counter())["fired"] == 0:
                broken.append(f"git {command}: no fault of it ever happened")
        self.assertEqual(broken, [], "\n".join(broken))


class StandIns(unittest.TestCase):
    def test_each_fault_happens_with_a_wrapper_of_git_alone_in_its_folder(self):
        # A `git` first on PATH that runs the real one from a folder of its
        # own (a logging script, a shim) is then the program's whole search
        # path: every fault must still happen at the call it is meant for,
        # with nothing but that folder to find programs in. The branch check
        # is the second of two listings of the same words.
        with tempfile.TemporaryDirectory(prefix="twigsweep-stand-in-") as folder:
            wrapper = Path(folder) / "wrapper" / "git"
            wrapper.parent.mkdir()
            wrapper.write_text(f'#!/bin/sh\nexec {shutil.which("git")} "$@"\n')
            wrapper.chmod(0o700)
            work = standard_template({}) / "work"
            words = ["for-each-ref", "--format=%(refname)%00%(objectname)%00%(objectname:short)", "refs/heads/"]
            for number, (what, action) in enumerate(GIT_FAULTS.items()):
                with self.subTest(fault=what):
                    settings = stand_in("branch check", action)
                    stand_ins = write_wrapped_git(Path(folder) / str(number), settings["git_words"],
                                                  settings["git_action"], str(wrapper))
                    fired = Path(folder) / f"fired-{number}"
                    environment = dict(base_environment(Path(folder)), FIRED=str(fired),
                                       PATH=f"{stand_ins}:{search_path(str(wrapper))}")
                    happened = []
                    for _ in range(2):
                        subprocess.run(["git", *words], cwd=work, env=environment, capture_output=True,
                                       timeout=60, check=False)
                        happened.append(fired.exists())
                    self.assertEqual(happened, [False, True])


class Report:
    """The parts of a report, from the lines of a run's output: the
    branches named as not deleted, whether the tip follows them, the lines
    of "Where their work is:" (None without it), and any lines after those."""

    def __init__(self, lines: list):
        if NOT_DELETED_HEADING in lines:
            rest = lines[lines.index(NOT_DELETED_HEADING) + 1:]
            self.not_deleted = list(itertools.takewhile(lambda line: line not in (TIP_LINE, ""), rest))
        else:
            # "Done." alone, or no report at all.
            rest = lines[lines.index("Done.") + 1:] if "Done." in lines else []
            self.not_deleted = []
        rest = rest[len(self.not_deleted):]
        self.tip = rest[:1] == [TIP_LINE]
        rest = rest[self.tip:]
        told = rest[:2] == ["", WORK_HEADING]
        self.work = list(itertools.takewhile(WORK_LINE.match, rest[2:])) if told else None
        self.rest = rest[2 + len(self.work):] if told else rest


def summary(title: str, tally: dict) -> str:
    """Per call: the runs planned, the faults that happened, and the runs by fault and outcome."""
    lines = []
    for call, counts in sorted(tally.items()):
        outcomes = ", ".join(f"{count} {outcome}" for outcome, count in sorted(counts.items())
                             if outcome not in ("planned", "fired"))
        lines.append(f"  {call}: {counts['planned']} planned, {counts['fired']} fired; {outcomes}\n")
    total = sum(counts["planned"] for counts in tally.values())
    return f"\n{title}: {total} runs\n" + "".join(lines)


if __name__ == "__main__":
    unittest.main()
