#!/usr/bin/env python3
"""Writes a `git fast-import` stream: a main history of COMMITS small
commits (each changes one to three files of a tree of 800), and BRANCHES
branches of one to three commits, each squash-merged into main by one
commit that holds the branch's whole change, every one of them within
main's last MERGED_WITHIN commits, but for every ABANDONED_EVERY-th branch
(none when it is 0), never merged at all. The same arguments give the same
stream, so the same commit ids.

usage: squash_history.py COMMITS BRANCHES MERGED_WITHIN [ABANDONED_EVERY] | git fast-import
"""

import random
import sys

FOLDERS, FILES_PER_FOLDER, BASE_LINES = 20, 40, 48
# A branch changes one line of its own, a "slot": slots lie 8 lines apart,
# so no two squash merges share a diff context line and each squash commit's
# patch is the branch's whole change, whatever was merged in between. Main's
# own commits change only the lines past the base ones, out of every slot's
# context.
SLOT_LINES = range(3, BASE_LINES - 4, 8)
MAX_TAIL = 24
START = 1_600_000_000


def main():
    commits, branches, within = (int(argument) for argument in sys.argv[1:4])
    abandoned_every = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    paths = [f"src/m{folder:02d}/f{file:02d}.c" for folder in range(FOLDERS) for file in range(FILES_PER_FOLDER)]
    slots = [(path, line) for path in paths for line in SLOT_LINES]
    if branches > min(within, len(slots)) or within > commits - 1:
        sys.exit("too many branches for the history")
    out = sys.stdout.buffer
    rng = random.Random(1)
    files = {path: [f"{path} line {n}: int v{n} = {n};" for n in range(BASE_LINES)] for path in paths}
    # Spread over the last `within` commits: the squash merge at each, and the
    # fork point a few to a few hundred commits before it.
    merge_at = {commits - within + 1 + branch * within // branches: branch for branch in range(branches)}
    fork_at = {}
    for position, branch in merge_at.items():
        fork_at.setdefault(position - 5 - (branch * 37) % 300, []).append(branch)
    changes = {}  # a branch's slot text and added file, held until its squash merge

    def commit(ref, mark, when, message, modified, parent=None):
        text = message.encode()
        header = (f"commit {ref}\nmark :{mark}\n"
                  f"author Bench <bench@example.com> {when} +0000\n"
                  f"committer Bench <bench@example.com> {when} +0000\n"
                  f"data {len(text)}\n").encode() + text + b"\n"
        out.write(header)
        if parent:
            out.write(f"from :{parent}\n".encode())
        for path, lines in modified.items():
            data = ("\n".join(lines) + "\n").encode()
            out.write(f"M 100644 inline {path}\ndata {len(data)}\n".encode() + data + b"\n")

    next_mark = commits + 1
    for position in range(1, commits + 1):
        when = START + position * 600
        if position == 1:
            commit("refs/heads/main", 1, when, "Start", files)
        elif position in merge_at and not (abandoned_every and merge_at[position] % abandoned_every == 0):
            branch = merge_at[position]
            (path, line), text, added = changes.pop(branch)
            files[path][line] = text
            modified = {path: files[path]}
            if added:
                modified.update(added)
            commit("refs/heads/main", position, when, f"Feature {branch + 1} (squashed)", modified)
        else:
            modified = {}
            for path in rng.sample(paths, rng.choice((1, 1, 2, 2, 3))):
                lines = files[path]
                tail = len(lines) - BASE_LINES
                if tail and (tail >= MAX_TAIL or rng.random() < 0.5):
                    lines[BASE_LINES + rng.randrange(tail)] = f"// change {position} {rng.getrandbits(32):08x}"
                else:
                    lines.append(f"// change {position} {rng.getrandbits(32):08x}")
                modified[path] = lines
            commit("refs/heads/main", position, when, f"Change {position}", modified)
        for branch in fork_at.get(position, []):
            # Distinct slots for every branch: 7919 is prime to their number.
            path, line = slots[(branch * 7919) % len(slots)]
            name = f"refs/heads/feature/{branch + 1:04d}"
            lines = list(files[path])
            count = 1 + branch % 3
            added = {}
            parent = position
            for step in range(count):
                if step == 1:
                    added = {f"doc/feature-{branch + 1:04d}.md": [f"# Feature {branch + 1}", "", "What it does."]}
                    modified = dict(added)
                else:
                    lines[line] = f"{path} line {line}: int v{line} = {branch + 1}{step};"
                    modified = {path: lines}
                commit(name, next_mark, when + 60 * (step + 1), f"Feature {branch + 1}, step {step + 1}", modified,
                       parent)
                parent = None
                next_mark += 1
            changes[branch] = ((path, line), lines[line], added)
    out.write(b"done\n")


if __name__ == "__main__":
    main()
