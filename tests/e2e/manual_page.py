"""The manual page's source read as its reader sees it: the lines of its
displays and the words it keeps on one line, with roff's escapes undone."""

import re
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2] / "doc" / "twigsweep.1.in"

ESCAPES = {r"\-": "-", r"\~": " ", r"\(aq": "'", r"\(rs": "\\", r"\e": "\\", r"\&": "", r"\%": "",
           r"\fI": "", r"\fB": "", r"\fR": "", r"\fP": ""}


def plain(roff: str) -> str:
    """`roff` as it renders, without its fonts."""
    return re.sub("|".join(map(re.escape, ESCAPES)), lambda found: ESCAPES[found.group(0)], roff)


def displays(source: str) -> list[list[str]]:
    """The lines of each .EX display, as they render."""
    return [[plain(line) for line in block.split("\n")]
            for block in re.findall(r"(?ms)^\.EX\n(.*?)\n\.EE$", source)]


def kept_together(source: str) -> list[str]:
    """Each bold phrase the page keeps on one line (its spaces written \\~),
    as it renders."""
    phrases = re.findall(r'(?m)^\.BR? +"?((?:[^"\s\\]|\\[^"\s])*\\~(?:[^"\s\\]|\\[^"\s])*)', source)
    return [plain(phrase) for phrase in phrases]
