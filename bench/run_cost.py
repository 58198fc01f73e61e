#!/usr/bin/env python3
"""Splits the cost of a command's runs into the program's own CPU time and
that of the child processes it waits for, and samples its peak memory. The
time of its confirmation of gone, the Git child that lists every ref with
its upstream, is read from Git's own trace (GIT_TRACE2_EVENT).

usage: run_cost.py RUNS PROGRAM [ARGUMENT...]   (in the repository to measure)
"""

import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

REF_LISTING_FORMAT = "--format=%(refname)%00%(upstream)%00"


def cpu_seconds(usage) -> float:
    return usage.ru_utime + usage.ru_stime


def confirmation_seconds(trace) -> tuple[float, int]:
    """The time the traced confirming Git commands took, and their number."""
    argv, ended = {}, {}
    for line in trace:
        event = json.loads(line)
        if event["event"] == "start":
            argv[event["sid"]] = event["argv"]
        elif event["event"] == "exit":
            ended[event["sid"]] = event["t_abs"]
    confirming = [sid for sid, words in argv.items() if "for-each-ref" in words and REF_LISTING_FORMAT in words]
    return sum(ended[sid] for sid in confirming), len(confirming)


def one_run(command):
    with tempfile.NamedTemporaryFile(prefix="twigsweep-trace-") as trace:
        return *measured_run(command, dict(os.environ, GIT_TRACE2_EVENT=trace.name)), *confirmation_seconds(trace)


def measured_run(command, environment):
    before = cpu_seconds(resource.getrusage(resource.RUSAGE_CHILDREN))
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=environment)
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
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    one_run(command)  # warm the caches
    results = [one_run(command) for _ in range(runs)]
    wall = statistics.median(r[0] for r in results)
    own = statistics.median(r[1] for r in results)
    children = statistics.median(r[2] for r in results)
    peak = max(r[3] for r in results)
    confirmation = statistics.median(r[4] for r in results)
    print(f"runs: {runs} (medians)")
    print(f"wall time:            {wall * 1e3:9.2f} ms")
    print(f"program's own CPU:    {own * 1e3:9.2f} ms  ({own / wall * 100:.2f} % of the wall time)")
    print(f"Git children's CPU:   {children * 1e3:9.2f} ms")
    print(f"program's peak RSS:   {peak / 1024:9.2f} MB")
    print(f"its confirmation:     {confirmation * 1e3:9.2f} ms  ({confirmation / wall * 100:.1f} % of the wall time,"
          f" {results[0][5]} Git commands)")


if __name__ == "__main__":
    main()
