#!/usr/bin/env python3
"""Splits the cost of a command's runs into the program's own CPU time and
that of the child processes it waits for, and samples its peak memory. The
time of its confirmation of gone, the Git child that lists every ref with
its upstream, and of its check of the chosen branches' commits before
deleting them, is read from Git's own trace (GIT_TRACE2_EVENT), and so is
the window that check leaves: the time from its end to the end of each
deletion's Git.

usage: run_cost.py [--stdin TEXT] [--prepare SHELL_COMMAND] RUNS PROGRAM [ARGUMENT...]
       (in the repository to measure; the prepare command runs before each run, untimed)
"""

import argparse
import dataclasses
import datetime
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

REF_LISTING_FORMAT = "--format=%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00"
TIP_LISTING_FORMAT = "--format=%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00"


def cpu_seconds(usage) -> float:
    return usage.ru_utime + usage.ru_stime


def seconds_of(timestamp: str) -> float:
    """Seconds since the epoch of a trace event's "time" (UTC, microseconds)."""
    return datetime.datetime.fromisoformat(timestamp.replace("Z", "+00:00")).timestamp()


@dataclasses.dataclass
class Traced:
    confirmation: float  # seconds the confirming Git commands took
    confirmations: int
    lease: float  # seconds the check of the chosen branches took
    leases: int
    windows: list  # seconds from the check's end to each deletion's end


def traced(trace) -> Traced:
    argv, took, ended = {}, {}, {}
    for line in trace:
        event = json.loads(line)
        if event["event"] == "start":
            argv[event["sid"]] = event["argv"]
        elif event["event"] == "exit":
            took[event["sid"]] = event["t_abs"]
            ended[event["sid"]] = seconds_of(event["time"])
    confirming = [sid for sid, words in argv.items() if "for-each-ref" in words and REF_LISTING_FORMAT in words]
    leasing = [sid for sid, words in argv.items() if "for-each-ref" in words and TIP_LISTING_FORMAT in words]
    deleting = [sid for sid, words in argv.items() if "branch" in words and "--" in words]
    lease_end = max((ended[sid] for sid in leasing), default=0.0)
    return Traced(sum(took[sid] for sid in confirming), len(confirming), sum(took[sid] for sid in leasing),
                  len(leasing), sorted(ended[sid] - lease_end for sid in deleting) if leasing else [])


def one_run(command, stdin: bytes, prepare: str | None):
    if prepare:
        subprocess.run(prepare, shell=True, check=True)
    with tempfile.NamedTemporaryFile(prefix="twigsweep-trace-") as trace:
        return (*measured_run(command, stdin, dict(os.environ, GIT_TRACE2_EVENT=trace.name)),
                traced(open(trace.name, encoding="utf-8")))


def measured_run(command, stdin: bytes, environment):
    before = cpu_seconds(resource.getrusage(resource.RUSAGE_CHILDREN))
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=environment)
    # The answers fit a pipe's buffer: written at once, they wait for their questions.
    child.stdin.write(stdin)
    child.stdin.close()
    peak_kb = 0
    # Wait without reaping, so that the exited program's own CPU time can
    # still be read from /proc before its parent collects it.
    while os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT | os.WNOHANG) is None:
        # VmHWM is a high-water mark, so the last reading before the exit
        # holds the peak of everything the program did up to then.
        try:
            with open(f"/proc/{child.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peak_kb = max(peak_kb, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.0005)
    with open(f"/proc/{child.pid}/schedstat") as schedstat:
        own = int(schedstat.read().split()[0]) / 1e9
    child.wait()
    wall = time.perf_counter() - start
    tree = cpu_seconds(resource.getrusage(resource.RUSAGE_CHILDREN)) - before
    return wall, own, tree - own, peak_kb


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
    peak = max(r[3] for r in results)
    confirmation = statistics.median(r[4].confirmation for r in results)
    print(f"runs: {arguments.runs} (medians)")
    print(f"wall time:            {wall * 1e3:9.2f} ms")
    print(f"program's own CPU:    {own * 1e3:9.2f} ms  ({own / wall * 100:.2f} % of the wall time)")
    print(f"Git children's CPU:   {children * 1e3:9.2f} ms")
    print(f"program's peak RSS:   {peak / 1024:9.2f} MB")
    print(f"its confirmation:     {confirmation * 1e3:9.2f} ms  ({confirmation / wall * 100:.1f} % of the wall time,"
          f" {results[0][4].confirmations} Git commands)")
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
