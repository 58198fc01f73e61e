"""Running Windows programs under Wine, for the Windows build's tests.

Run as a script, it starts the Wine server that serves a whole test run
(`start`: each program start then takes a fraction of a second instead of
seconds), stops it (`stop`), or runs a Windows program (`run PROGRAM ...`)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# Debian's Wine, the one place its folder is named.
WINE_FOLDER = Path("/usr/lib/wine")
WINE = str(WINE_FOLDER / "wine64")
WINESERVER = str(WINE_FOLDER / "wineserver")
# How long the server outlives its last program: a run that was interrupted
# before it could stop the server leaves none behind for long.
SERVER_LINGER_SECONDS = 120
# The deadline of a wait for a text, or for a whole run, under Wine, where
# each program, the real git.exe among them, starts through Wine's server:
# twice a native program's, to bound a hang.
WINE_DEADLINE = 20


def windows_path(path: Path) -> str:
    """The path as Windows programs under Wine see it, on drive Z:."""
    return "Z:" + str(path).replace("/", "\\")


def wine_environment(base: dict, search_path: str) -> dict:
    """`base` for a Windows program: `search_path` is its PATH (WINEPATH).
    Without a UTF-8 locale Wine loses non-ASCII text in arguments and
    output; without WINEDEBUG=-all it adds its own messages to stderr."""
    environment = dict(base, WINEDEBUG="-all", LANG="C.UTF-8", WINEPATH=search_path)
    # The tests' own Wine prefix, where its persistent server runs.
    if "WINEPREFIX" in os.environ:
        environment["WINEPREFIX"] = os.environ["WINEPREFIX"]
    return environment


# Now and then, on a loaded machine, Wine fails a start: it ends a program
# with status 1 before the program wrote a byte, saying nothing even on
# stderr, or CreateProcessW fails with ERROR_INTERNAL_ERROR, which the
# starting program reports as "NAME.exe: Internal error." (about one start
# in 800 under load). Windows itself does neither, and no run of these
# programs ends so otherwise (the program's first line comes before any Git
# runs, every failure is worded, and a test program prints that text only
# from a failed start), so such a run is made again from the state it began
# in, said on stderr; a program that truly ends so every time still fails
# its test.
WINE_STARTS = 3
WINE_START_FAILURE = re.compile(rb"\.exe: Internal error\.\r?\n")


def failed_to_start(stdout: bytes, stderr: bytes, status: int) -> bool:
    """Whether a run ended as Wine's failed starts do, not as a program's."""
    return (stdout, stderr, status) == (b"", b"", 1) or WINE_START_FAILURE.search(stdout + stderr) is not None


def run_windows_program(command: list, stdin: bytes, cwd: Path, environment: dict,
                        state: Path) -> tuple[str, str, int]:
    """`command` run under Wine: its standard output, standard error and
    status. `state` is the folder that holds all that the run may change."""
    # The tests' harness; not needed where this file runs as a script.
    from repository import run_bounded  # pylint: disable=import-outside-toplevel
    with tempfile.TemporaryDirectory(prefix="twigsweep-wine-state-") as kept:
        before = Path(kept) / "state"
        shutil.copytree(state, before, symlinks=True)
        for start in range(1, WINE_STARTS + 1):
            done = run_bounded([WINE, *command], WINE_DEADLINE, cwd=cwd, input=stdin, env=environment,
                               capture_output=True)
            if not failed_to_start(done.stdout, done.stderr, done.returncode) or start == WINE_STARTS:
                return done.stdout.decode(), done.stderr.decode(), done.returncode
            print(f"Wine failed to start {command[0]} or its Git ({done.stderr!r}, status {done.returncode}); "
                  "starting it again", file=sys.stderr)
            shutil.rmtree(state)
            shutil.copytree(before, state, symlinks=True)


def start_server() -> None:
    # Every run starts from a new prefix, as on a machine that never ran
    # Wine, so that nothing an earlier run left there can hide a missing
    # step. A server still up from an earlier run holds the old prefix: it
    # is stopped first.
    prefix = Path(os.environ["WINEPREFIX"])
    stop_server()
    shutil.rmtree(prefix, ignore_errors=True)
    # The server needs the prefix folder; the first program fills it. Wine's
    # helper processes outlive this script, so they must not hold its output
    # open: CTest waits for that to close.
    prefix.mkdir(parents=True)
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    subprocess.run([WINESERVER, f"-p{SERVER_LINGER_SECONDS}"], check=False, **quiet)
    subprocess.run([WINE, "cmd", "/c", "exit", "0"], check=True, **quiet,
                   env=dict(os.environ, WINEDEBUG="-all"))


def stop_server() -> None:
    subprocess.run([WINESERVER, "-k"], check=False, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


# A unit test program's own run: far more than the seconds it takes, and
# less than CTest's limit, so that the failure says what it waited for.
UNIT_TESTS_DEADLINE = 45


def run_program(arguments: list) -> int:
    """A test program under Wine, made again where it or a child it started
    met one of Wine's failed starts, as `run_windows_program` makes runs
    again."""
    for start in range(1, WINE_STARTS + 1):
        try:
            done = subprocess.run([WINE, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=UNIT_TESTS_DEADLINE, check=False)
        except subprocess.TimeoutExpired as expired:
            sys.stdout.buffer.write(expired.stdout or b"")
            sys.stderr.buffer.write(expired.stderr or b"")
            print(f"{arguments[0]} did not end within {UNIT_TESTS_DEADLINE} s", file=sys.stderr)
            return 1
        if not failed_to_start(done.stdout, done.stderr, done.returncode) or start == WINE_STARTS:
            break
        print(f"Wine failed to start {arguments[0]} or a child of it ({done.stderr!r}, status {done.returncode}); "
              "running it again", file=sys.stderr)
    sys.stdout.buffer.write(done.stdout)
    sys.stderr.buffer.write(done.stderr)
    return done.returncode


if __name__ == "__main__":
    if sys.argv[1] == "run":
        sys.exit(run_program(sys.argv[2:]))
    {"start": start_server, "stop": stop_server}[sys.argv[1]]()
