#!/usr/bin/env python3
"""Splits the cost of a command's runs into the program's own CPU time and
that of the child processes it waits for, and samples its peak memory.

usage: run_cost.py RUNS PROGRAM [ARGUMENT...]   (in the repository to measure)
"""

import os
import resource
import statistics
import subprocess
import sys
import time


def cpu_seconds(usage) -> float:
    return usage.ru_utime + usage.ru_stime


def one_run(command):
    before = cpu_seconds(resource.getrusage(resource.RUSAGE_CHILDREN))
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
    print(f"runs: {runs} (medians)")
    print(f"wall time:            {wall * 1e3:9.2f} ms")
    print(f"program's own CPU:    {own * 1e3:9.2f} ms  ({own / wall * 100:.2f} % of the wall time)")
    print(f"Git children's CPU:   {children * 1e3:9.2f} ms")
    print(f"program's peak RSS:   {peak / 1024:9.2f} MB")


if __name__ == "__main__":
    main()
