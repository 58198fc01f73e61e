#!/usr/bin/env python3
"""Splits the cost of a command's runs into the program's own CPU time and
that of the child processes it waits for, and reads its own peak memory and
the bytes it read (what its Git children printed to it). The time of its
confirmation of gone, the Git child that lists every ref with its upstream,
and of its check of the chosen branches' commits before deleting them, is
read from Git's own trace (GIT_TRACE2_EVENT), and so is the window that
check leaves: the time from its end to the end of each deletion's Git. So
is the block that tells where refused branches' work is: from the start of
its first Git command, the listing of local and remote-tracking branches,
to the end of its last, with each command's own time.

usage: run_cost.py [--stdin TEXT] [--prepare SHELL_COMMAND] RUNS PROGRAM [ARGUMENT...]
       (in the repository to measure; the prepare command runs before each run, untimed)
"""

import argparse
import ctypes
import dataclasses
import datetime
import json
import os
import re
import resource
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REF_LISTING_FORMAT = "--format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00"
TIP_LISTING_FORMAT = "--format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00"
WORK_LISTING_FORMAT = "--format=%(refname)%00%(objectname)%00%(symref)%00%(upstream)%00%(upstream:remotename)%00%(HEAD)%00"

LIBC = ctypes.CDLL(None, use_errno=True)
LIBC.ptrace.restype = ctypes.c_long
LIBC.ptrace.argtypes = (ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p)
PTRACE_TRACEME, PTRACE_CONT, PTRACE_SETOPTIONS = 0, 7, 0x4200
PTRACE_O_TRACEEXIT, PTRACE_O_EXITKILL, PTRACE_EVENT_EXIT = 0x40, 0x100000, 6


def cpu_seconds(usage) -> float:
    return usage.ru_utime + usage.ru_stime


def seconds_of(timestamp: str) -> float:
    """Seconds since the epoch of a trace event's "time" (UTC, microseconds)."""
    return datetime.datetime.fromisoformat(timestamp.replace("Z", "+00:00")).timestamp()


def ptrace(request: int, pid: int, data: int = 0):
    if LIBC.ptrace(request, pid, None, ctypes.c_void_p(data)) == -1:
        error = ctypes.get_errno()
        raise OSError(error, f"ptrace: {os.strerror(error)}")


def command_of(words) -> str:
    """A Git command's words without `git`, its `-c` settings, formats and object ids."""
    kept, settings = [], False
    for word in words[1:]:
        if settings:
            settings = False
        elif word == "-c" and not kept:
            settings = True
        else:
            kept.append(re.sub(r"^--format=.*", "--format=...", re.sub(r"^[0-9a-f]{40,64}$", "ID", word)))
    return " ".join(kept)


@dataclasses.dataclass
class Traced:
    confirmation: float  # seconds the confirming Git commands took
    confirmations: int
    lease: float  # seconds the check of the chosen branches took
    leases: int
    windows: list  # seconds from the check's end to each deletion's end
    block: float | None  # seconds from the start of the block's first Git command to the end of its last
    block_end: float  # when its last Git command ended, seconds since the epoch
    block_commands: dict  # each of its Git commands: seconds they took, summed where one repeats


def traced(trace) -> Traced:
    argv, took, started, ended = {}, {}, {}, {}
    for line in trace:
        event = json.loads(line)
        if event["event"] == "start":
            argv[event["sid"]] = event["argv"]
            started[event["sid"]] = seconds_of(event["time"])
        elif event["event"] == "exit":
            took[event["sid"]] = event["t_abs"]
            ended[event["sid"]] = seconds_of(event["time"])
    confirming = [sid for sid, words in argv.items() if "for-each-ref" in words and REF_LISTING_FORMAT in words]
    # The same listing decides the report after the deletions: the check is the first.
    leasing = sorted((sid for sid, words in argv.items() if "for-each-ref" in words and TIP_LISTING_FORMAT in words),
                     key=started.get)[:1]
    deleting = [sid for sid, words in argv.items() if "branch" in words and "--" in words]
    lease_end = max((ended[sid] for sid in leasing), default=0.0)
    # The block starts with its listing and runs every Git command after it.
    opening = [started[sid] for sid, words in argv.items() if "for-each-ref" in words and WORK_LISTING_FORMAT in words]
    block, block_end, block_commands = None, 0.0, {}
    if opening:
        in_block = [sid for sid in argv if started[sid] >= opening[0]]
        block_end = max(ended[sid] for sid in in_block)
        block = block_end - opening[0]
        for sid in sorted(in_block, key=started.get):
            command = command_of(argv[sid])
            block_commands[command] = block_commands.get(command, 0.0) + took[sid]
    return Traced(sum(took[sid] for sid in confirming), len(confirming), sum(took[sid] for sid in leasing),
                  len(leasing), sorted(ended[sid] - lease_end for sid in deleting) if leasing else [],
                  block, block_end, block_commands)


def spread(values, unit: str) -> str:
    return f"min {min(values):.1f} {unit}, max {max(values):.1f} {unit}"


def one_run(command, stdin: bytes, prepare: str | None):
    if prepare:
        subprocess.run(prepare, shell=True, check=True)
    with tempfile.NamedTemporaryFile(prefix="twigsweep-trace-") as trace:
        return (*measured_run(command, stdin, dict(os.environ, GIT_TRACE2_EVENT=trace.name)),
                traced(open(trace.name, encoding="utf-8")))


@dataclasses.dataclass
class AtExit:
    """The program alone as it exits, before it lets go of its memory: its
    children have their own."""
    own: float  # CPU seconds
    peak_kb: int  # VmHWM, the high-water mark of its resident memory
    read_bytes: int  # rchar: what it read, its Git children's output and its standard input (single-threaded)
    when: float  # seconds since the epoch


def at_exit(pid: int) -> AtExit:
    with open(f"/proc/{pid}/schedstat") as schedstat:
        own = int(schedstat.read().split()[0]) / 1e9
    with open(f"/proc/{pid}/status") as status:
        peak_kb = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    # Its main thread's count: the process's own adds its reaped children's.
    with open(f"/proc/{pid}/task/{pid}/io") as io:
        read_bytes = next(int(line.split()[1]) for line in io if line.startswith("rchar:"))
    return AtExit(own, peak_kb, read_bytes, time.time())


def measured_run(command, stdin: bytes, environment):
    before = cpu_seconds(resource.getrusage(resource.RUSAGE_CHILDREN))
    start = time.perf_counter()
    # Traced for its exit alone: it stops once, as it exits, with its
    # memory still its own; its children are not traced.
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=environment, preexec_fn=lambda: ptrace(PTRACE_TRACEME, 0))
    # The answers fit a pipe's buffer: written at once, they wait for their questions.
    child.stdin.write(stdin)
    child.stdin.close()
    _, status = os.waitpid(child.pid, 0)
    if not os.WIFSTOPPED(status) or os.WSTOPSIG(status) != signal.SIGTRAP:
        sys.exit(f"{command[0]} did not start under the trace (wait status {status})")
    ptrace(PTRACE_SETOPTIONS, child.pid, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)
    ending, passed = None, 0
    while True:
        ptrace(PTRACE_CONT, child.pid, passed)
        _, status = os.waitpid(child.pid, 0)
        if not os.WIFSTOPPED(status):
            break
        # A signal stop hands the signal on; the exit stop is the trace's own.
        passed = os.WSTOPSIG(status)
        if status >> 16 == PTRACE_EVENT_EXIT:
            ending, passed = at_exit(child.pid), 0
    child.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - start
    tree = cpu_seconds(resource.getrusage(resource.RUSAGE_CHILDREN)) - before
    return wall, ending.own, tree - ending.own, ending


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("runs", type=int)
    parser.add_argument("--stdin", default="", help="what the program reads, as typed")
    parser.add_argument("--prepare", help="a shell command run before each run, untimed")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    stdin = arguments.stdin.encode().decode("unicode_escape").encode()
    one_run(arguments.command, stdin, arguments.prepare)  # warm the caches
    results = [one_run(arguments.command, stdin, arguments.prepare) for _ in range(arguments.runs)]
    wall = statistics.median(r[0] for r in results)
    own = statistics.median(r[1] for r in results)
    children = statistics.median(r[2] for r in results)
    peak = max(r[3].peak_kb for r in results)
    read = statistics.median(r[3].read_bytes for r in results)
    confirmation = statistics.median(r[4].confirmation for r in results)
    print(f"runs: {arguments.runs} (medians)")
    print(f"wall time:            {wall * 1e3:9.2f} ms  ({spread([r[0] * 1e3 for r in results], 'ms')})")
    print(f"program's own CPU:    {own * 1e3:9.2f} ms  ({own / wall * 100:.2f} % of the wall time)")
    print(f"Git children's CPU:   {children * 1e3:9.2f} ms")
    print(f"program's peak RSS:   {peak / 1024:9.2f} MB  (the highest of the runs; its own, as it exits)")
    print(f"program read:         {read / 1e6:9.2f} MB  (its Git children's output, and its standard input)")
    print(f"its confirmation:     {confirmation * 1e3:9.2f} ms  ({confirmation / wall * 100:.1f} % of the wall time,"
          f" {results[0][4].confirmations} Git commands)")
    if results[0][4].block is not None:
        block = statistics.median(r[4].block for r in results)
        shares = [r[4].block / r[0] * 100 for r in results]
        print(f"the block:            {block * 1e3:9.2f} ms  ({spread([r[4].block * 1e3 for r in results], 'ms')};"
              f" {statistics.median(shares):.1f} % of the wall time, {spread(shares, '%')})")
        for command in results[0][4].block_commands:
            took = statistics.median(r[4].block_commands.get(command, 0.0) for r in results)
            print(f"  {took * 1e3:9.2f} ms  git {command}")
        between = statistics.median(r[4].block - sum(r[4].block_commands.values()) for r in results)
        print(f"  {between * 1e3:9.2f} ms  between them: the program's own work and each Git's start")
        after = statistics.median(r[3].when - r[4].block_end for r in results)
        print(f"after the block:      {after * 1e3:9.2f} ms  (from its last Git command's end to the program's exit)")
    if results[0][4].leases:
        lease = statistics.median(r[4].lease for r in results)
        print(f"its lease check:      {lease * 1e3:9.2f} ms  ({lease / wall * 100:.2f} % of the wall time,"
              f" {results[0][4].leases} Git command)")
        windows = results[0][4].windows
        if windows:
            print(f"window to each deletion's end: first {windows[0] * 1e3:.1f} ms,"
                  f" median {statistics.median(windows) * 1e3:.1f} ms, last {windows[-1] * 1e3:.1f} ms"
                  f" ({len(windows)} deletions, {windows[-1] / len(windows) * 1e3:.2f} ms each)")


if __name__ == "__main__":
    main()
