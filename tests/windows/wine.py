"""Running Windows programs under Wine, for the Windows build's tests."""

import os
from pathlib import Path

WINE = "/usr/lib/wine/wine64"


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
