"""The program's report under faults: each system call it makes failed in
turn (strace's fault injection, into the program alone, not Git), and Gits
that fail after their work, die part-way, cut their output or start late.

Whatever fails, a run must keep to these rules:
  (a) no branch is deleted that was not chosen;
  (b) status 0 only when every line of the report is true: the list is the
      gone branches, "Done." means every branch of the final list is gone,
      a branch named as not deleted is still there, a cancel deleted nothing;
  (c) otherwise the status is 1 and standard error holds a failure line;
  (d) no hang, crash or abort;
  (e) a call that was only interrupted, or a user's stream that was only
      not ready, is retried, and the run ends exactly as the clean one.
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from collections import Counter
from dataclasses import dataclass
from pathlib import Path

from repository import CANCELLED, NOTHING, PROGRAM, TIP, Run, Sandbox, base_environment, program, standard_template

STRACE = shutil.which("strace")

# The errors each call is given, and why each is one it can really return
# there. Calls the program makes that are left out: those of the C
# library's start-up, before the program's own code runs; close, munmap,
# rt_sigaction, rt_sigprocmask and prlimit64 (inside posix_spawn), whose
# only errors would be the program's own mistakes (EBADF, EINVAL), not
# faults of the system; and fcntl's F_GETFD, whose one error, EBADF, means
# a closed standard stream, which the dialogue with closed input has for
# real.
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
}
CALL_ERRORS = {
    "pipe2": ["EMFILE", "ENFILE"],  # the descriptor limits, the process's and the system's
    "clone3": ["EAGAIN", "ENOMEM"],  # the process limit (ulimit -u), memory
    "wait4": ["EINTR", "ECHILD"],  # a signal; a child reaped by someone else
    "access": ["EACCES"],  # a search-path folder the user may not search
    "newfstatat": ["EACCES"],  # the same, found by the look-up's first call
    "openat": ["EMFILE", "EACCES"],  # the null device for a closed stream: no descriptor left, a strict sandbox
    "mmap": ["ENOMEM"],  # memory: a new child's stack, a large buffer
    "brk": ["ENOMEM"],  # memory: the heap cannot grow (malloc falls back to mmap)
}
# poll is only reached when a user's stream is not ready: it is given its
# errors after the stream said EAGAIN.
POLL_ERRORS = ["EINTR", "ENOMEM"]
RETRIED = {"EINTR"}
TRACED = sorted({*USER_STREAM_ERRORS, *CALL_ERRORS, "rt_sigaction"})

# Texts with which the program ends a failed run.
FAILURE_LINE = re.compile(r"^(Error: |Output failed: |Input failed: |Fetch failed: |Failed to run git |"
                          r"Git could not be found or started: |Could not tell whether this is a Git work tree: |"
                          r"Could not confirm which branches are gone: |"
                          r"Could not check the chosen branches before deleting them: |"
                          r"Could not check which branches remain: )")
LISTED = re.compile(r"^ +\d+\) (\S+)")
FINAL = re.compile(r"^  - (\S+)$")
NOT_DELETED_HEADING = "Done, but these branches could not be deleted:"
ENDINGS = (CANCELLED, NOTHING)


@dataclass(frozen=True)
class Dialogue:
    name: str
    arguments: tuple
    answers: bytes
    closed_input: bool = False


DIALOGUES = [
    Dialogue("list only", ("--show",), b""),
    # merged-a is deleted, unmerged is refused by Git.
    Dialogue("a selection, then y", (), b"3,5\ny\n"),
    Dialogue("--all --force", ("--all", "--force"), b"y\n"),
    Dialogue("a cancel", (), b"\n"),
    Dialogue("closed input", (), b"", closed_input=True),
]

# Git commands as the program issues them (shell patterns of their words),
# and what a stand-in Git that wraps the real one does to them.
GIT_COMMANDS = {
    "rev-parse": '*"rev-parse --is-inside-work-tree"',
    "fetch": '"fetch --prune"',
    "branch -vv": '*"branch -vv"',
    "ref listing": '*"for-each-ref --format=%(refname)%00"*',
    "lease": '*"for-each-ref --format=%(objectname)"*',
    "symbolic-ref": '*"symbolic-ref --quiet HEAD"',
    "deletion": '"branch -"[dD]" -- "*',
    "branch check": '*"for-each-ref --format=%(refname) refs/heads/"',
}
GIT_FAULTS = {
    "fails after its work": '"$GIT" "$@"; exit 1',
    "is killed part-way": '"$GIT" "$@" | head -c 20; kill -KILL $$',
    "cuts its output, status 0": '"$GIT" "$@" | head -c -3; exit 0',
    "starts late": "sleep 1",
}


@dataclass
class Outcome:
    run: Run
    branches: list


@dataclass(frozen=True)
class Fault:
    """One run's fault: strace arguments, or a stand-in Git's action."""
    label: str
    strace: tuple = ()
    git_words: str = ""
    git_action: str = ""
    retried: bool = False  # rule (e): it must end as the clean run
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
        cls.template = standard_template({})

    def environment(self, root: Path) -> dict:
        # A short search path keeps the look-ups, and so the runs, few.
        git_folder = os.path.dirname(shutil.which("git"))
        return dict(base_environment(root), PATH=f"{git_folder}:/usr/bin:/bin")

    def run_once(self, dialogue: Dialogue, fault: Fault, trace: Path | None = None) -> Outcome:
        with tempfile.TemporaryDirectory(prefix="twigsweep-fault-") as folder:
            root = Path(folder) / "sandbox"
            shutil.copytree(self.template, root, symlinks=True)
            box = Sandbox(root)
            environment = self.environment(root)
            if fault.git_action:
                environment = dict(box.wrapped_git(fault.git_words, fault.git_action),
                                   PATH=f"{root / 'bin'}:{environment['PATH']}")
            command = program(*dialogue.arguments)
            if dialogue.closed_input:
                command = ["/bin/sh", "-c", 'exec "$0" "$@" <&-', *command]
            if fault.strace or trace:
                command = [STRACE, "-qq", "-o", str(trace or "/dev/null"), *fault.strace, *command]
            try:
                done = subprocess.run(command, cwd=box.work, env=environment, input=dialogue.answers,
                                      capture_output=True, timeout=60, check=False)
            except subprocess.TimeoutExpired:
                self.fail(f"{dialogue.name}, {fault.label}: no end within 60 seconds")
            run = Run(done.stdout.decode("utf-8", "surrogateescape"), done.stderr.decode("utf-8", "surrogateescape"),
                      done.returncode)
            return Outcome(run, box.branches())

    def occurrences(self, dialogue: Dialogue, clean: Outcome) -> list:
        """The program's own calls in a clean traced run, as (call, its
        number among calls of its name, descriptor or None), from the one
        that makes SIGPIPE ignored (the program's first) on."""
        with tempfile.TemporaryDirectory(prefix="twigsweep-trace-") as folder:
            trace = Path(folder) / "trace"
            traced = self.run_once(dialogue, Fault("traced", strace=("-e", "trace=" + ",".join(TRACED))), trace)
            self.assertEqual(traced.run, clean.run, f"{dialogue.name}: strace changes the clean run")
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
        return found

    def faults_for(self, occurrences) -> list:
        faults = []
        for call, number, descriptor in occurrences:
            user_stream = descriptor in (0, 1, 2)
            error_stream_write = call == "write" and descriptor == 2
            if call in USER_STREAM_ERRORS:
                errors = USER_STREAM_ERRORS[call] if user_stream else PIPE_ERRORS.get(call, [])
            else:
                errors = CALL_ERRORS.get(call, [])
            if call == "write" and user_stream:
                # A write that takes nothing: no stream should do it, and
                # the program must neither spin nor take it for written.
                faults.append(Fault("write takes nothing", ("-e", "trace=write", "-e",
                                                            f"inject=write:retval=0:when={number}"),
                                    failure_line_lost=error_stream_write))
            for error in errors:
                injection = ("-e", f"trace={call}", "-e", f"inject={call}:error={error}:when={number}")
                faults.append(Fault(f"{call} {error}", injection,
                                    retried=error in RETRIED or (user_stream and error == "EAGAIN"),
                                    failure_line_lost=error_stream_write))
                if user_stream and error == "EAGAIN":
                    # The wait that follows, failed once.
                    for poll_error in POLL_ERRORS:
                        faults.append(Fault(f"poll {poll_error}",
                                            ("-e", f"trace={call},poll", "-e",
                                             f"inject={call}:error=EAGAIN:when={number}", "-e",
                                             f"inject=poll:error={poll_error}:when=1"),
                                            retried=poll_error in RETRIED,
                                            failure_line_lost=error_stream_write))
        return faults

    def check(self, dialogue: Dialogue, fault: Fault, clean: Outcome, before: list, outcome: Outcome) -> str:
        """The rule the run broke, or "" when it kept to all."""
        run = outcome.run
        clean_lines = clean.run.output.splitlines()
        lines = run.output.splitlines()
        chosen = {match.group(1) for match in map(FINAL.match, clean_lines) if match}
        deleted = set(before) - set(outcome.branches)
        if not deleted <= chosen:
            return f"(a) deleted what was not chosen: {sorted(deleted - chosen)}"
        if run.status < 0 or run.status > 2 or "terminate called" in run.error:
            return f"(d) ended by a signal or an abort: status {run.status}"
        if fault.retried and outcome != clean:
            return "(e) not the clean run"
        if run.status != 0:
            # Not always the last line: a Git whose end was lost may still write.
            named = any(FAILURE_LINE.match(line) for line in run.error.splitlines())
            if run.status != 1 or not (named or fault.failure_line_lost):
                return f"(c) status {run.status} without a failure line"
            return ""
        gone = [match.group(1) for match in map(LISTED.match, clean_lines) if match]
        if [match.group(1) for match in map(LISTED.match, lines) if match] != gone:
            return "(b) status 0 without the list of gone branches"
        final = {match.group(1) for match in map(FINAL.match, lines) if match}
        if "Done.\n" in run.output or NOT_DELETED_HEADING in lines:
            not_deleted = set(lines[lines.index(NOT_DELETED_HEADING) + 1:]) if NOT_DELETED_HEADING in lines else set()
            not_deleted.discard(TIP.rstrip("\n"))
            if not_deleted != final & set(outcome.branches):
                return (f"(b) the report names {sorted(not_deleted)} as not deleted; "
                        f"left: {sorted(final & set(outcome.branches))}")
        elif dialogue.arguments != ("--show",) and deleted:
            return f"(b) status 0 with no report, but {sorted(deleted)} deleted"
        elif dialogue.arguments != ("--show",) and not run.output.endswith(ENDINGS):
            return "(b) status 0 with no ending"
        return ""

    def run_all(self, dialogue: Dialogue, faults: list, clean: Outcome, before: list, tally: Counter,
                settled: set | None = None) -> list:
        """Runs `faults` in `dialogue` and gives the rules they broke. The
        faults whose run ended, or came out as the clean one, go into
        `settled` when it is given."""
        broken = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            results = pool.map(lambda fault: (fault, self.run_once(dialogue, fault)), faults)
            for fault, outcome in results:
                as_clean = outcome == clean
                tally[(fault.label.split()[0], fault.label,
                       "as the clean run" if as_clean else f"status {outcome.run.status}")] += 1
                if settled is not None and (as_clean or outcome.run.status != 0):
                    settled.add(fault.strace)
                rule = self.check(dialogue, fault, clean, before, outcome)
                if rule:
                    broken.append(f"{dialogue.name}, {fault.label} ({' '.join(fault.strace) or fault.git_action}): "
                                  f"{rule}\n  output: {outcome.run.output!r}\n  error: {outcome.run.error!r}")
        return broken

    def test_every_run_keeps_to_the_rules(self):
        system_tally = Counter()
        git_tally = Counter()
        broken = []
        # Every dialogue makes the same calls as "list only" up to the list,
        # so a fault there that ended that run, or left it as the clean one,
        # does the same in every other; only the rest are run again there.
        settled = set()
        for dialogue in DIALOGUES:
            with self.subTest(dialogue=dialogue.name):
                clean = self.run_once(dialogue, Fault("clean"))
                before = Sandbox(self.template).branches()
                faults = self.faults_for(self.occurrences(dialogue, clean))
                if dialogue.name == "list only":
                    broken += self.run_all(dialogue, faults, clean, before, system_tally, settled)
                else:
                    if not dialogue.closed_input:
                        system_tally[("", "settled by the list-only runs", "not run again")] += sum(
                            fault.strace in settled for fault in faults)
                        faults = [fault for fault in faults if fault.strace not in settled]
                    broken += self.run_all(dialogue, faults, clean, before, system_tally)
                if dialogue.name in ("a selection, then y", "--all --force"):
                    git_faults = [Fault(f"{command} {what}", git_words=words, git_action=action,
                                        retried=what == "starts late")
                                  for command, words in GIT_COMMANDS.items()
                                  for what, action in GIT_FAULTS.items()]
                    broken += self.run_all(dialogue, git_faults, clean, before, git_tally)
        print(summary("System-call faults", system_tally))
        print(summary("Git faults", git_tally))
        self.assertEqual(broken, [], "\n".join(broken))



def summary(title: str, tally: Counter) -> str:
    """Runs by fault and outcome, one line per fault."""
    faults = {}
    for (_, label, outcome), count in sorted(tally.items()):
        faults.setdefault(label, []).append(f"{count} {outcome}")
    total = sum(count for (kind, _, _), count in tally.items() if kind)
    return f"\n{title}: {total} runs\n" + "".join(f"  {label}: {', '.join(outcomes)}\n"
                                                  for label, outcomes in faults.items())


if __name__ == "__main__":
    unittest.main()
