#!/usr/bin/env python3
"""How much of a twigsweep run its confirmation of gone takes: the time of
its `git for-each-ref` children that ask for the tracking state, read from
Git's own trace (GIT_TRACE2_EVENT), against the whole run's wall time.

usage: confirmation_share.py RUNS PROGRAM [ARGUMENT...]   (in the repository to measure)
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

CONFIRMATION_FORMAT = "--format=%(refname)%00%(upstream:track)%00"


def one_run(command):
    """The run's wall time, the confirmation's time and its number of Git commands."""
    with tempfile.NamedTemporaryFile(prefix="twigsweep-trace-") as trace:
        environment = dict(os.environ, GIT_TRACE2_EVENT=trace.name)
        start = time.perf_counter()
        subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        wall = time.perf_counter() - start
        argv, ended = {}, {}
        for line in trace:
            event = json.loads(line)
            if event["event"] == "start":
                argv[event["sid"]] = event["argv"]
            elif event["event"] == "exit":
                ended[event["sid"]] = event["t_abs"]
    confirming = [sid for sid, words in argv.items() if "for-each-ref" in words and CONFIRMATION_FORMAT in words]
    return wall, sum(ended[sid] for sid in confirming), len(confirming)


def main():
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    one_run(command)  # warm the caches
    results = [one_run(command) for _ in range(runs)]
    wall = statistics.median(r[0] for r in results)
    confirmation = statistics.median(r[1] for r in results)
    print(f"runs: {runs} (medians)")
    print(f"whole run:            {wall * 1e3:9.1f} ms")
    print(f"confirmation:         {confirmation * 1e3:9.1f} ms in {results[0][2]} git for-each-ref"
          f" ({confirmation / wall * 100:.1f} % of the run)")


if __name__ == "__main__":
    main()
