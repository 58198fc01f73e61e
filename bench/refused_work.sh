#!/bin/bash
# What it costs to tell where the refused branches' work is: the Git
# commands the program runs after the report when Git refused branches, on
# a long history. main holds 20,000 small commits; BRANCHES local branches
# whose upstream is gone were each squash-merged into it (one commit on main
# holding the branch's whole change) within its last 2,000 commits; main is
# checked out and even with origin/main. `twigsweep --all` answered y:
# `git branch -d` refuses every squash-merged branch, and each is told as a
# squash merge.
# With each GIT_FOLDER (a folder holding `git`; the machine's own Git when
# none is given), at 1,000 branches: the whole run (hyperfine, untraced),
# and the block's share of it with each of its Git commands' own time
# (bench/run_cost.py, from Git's trace). With the first Git, the same at 10,
# 250 and 500 branches, for the program's own peak memory.
# usage: bench/refused_work.sh PROGRAM RESULTS_FOLDER RUNS [GIT_FOLDER...]
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/gits_arguments.sh
. "$bench/gits_arguments.sh"
"$bench/../tools/need-packages" hyperfine python3
# shellcheck source=bench/scratch_home.sh
. "$bench/scratch_home.sh"

# One layout of BRANCHES branches in FOLDER, built once per run of this
# script: one fast-import stream where 20,000 `git commit` calls would take
# many minutes; then gc, as a long-lived clone is.
make_layout() {
    local folder=$1 branches=$2
    git init --quiet --bare "$folder/remote.git"
    git init --quiet "$folder/clone"
    cd "$folder/clone"
    python3 "$bench/squash_history.py" 20000 "$branches" 2000 | git fast-import --quiet
    # Relative, so that each copy fetches from its own copy of the remote.
    git remote add origin ../remote.git
    git push --quiet -u origin main
    git reset --quiet --hard
    git for-each-ref --format='%(refname:lstrip=2)' refs/heads/feature/ |
        sed 's|.*|[branch "&"]\n\tremote = origin\n\tmerge = refs/heads/&|' >> .git/config
    git gc --quiet
    cd - >/dev/null
}

# Each run starts from a fresh copy of the layout, in a folder that stays
# the same, so that the measuring shell's folder stays valid.
run="$scratch/run"
mkdir -p "$run/clone"
restore_from() {
    local from=$1
    echo "rm -rf '$run/remote.git' && cp -a '$from/remote.git' '$run/' &&" \
        "find '$run/clone' -mindepth 1 -maxdepth 1 -exec rm -rf {} + && cp -a '$from/clone/.' '$run/clone/'"
}

# A layout that does not tell every branch as a squash merge measures
# something else: stop.
check_told() {
    local branches=$1 told
    eval "$2"
    told=$(printf 'y\n' | "$program" --all 2>&1 | grep -c ': its changes are in main already (a squash or rebase merge)' || true)
    if [ "$told" != "$branches" ]; then
        echo "Expected all $branches branches told as squash merges, got $told" >&2
        exit 1
    fi
}

for branches in 1000 500 250 10; do
    make_layout "$scratch/layout-$branches" "$branches"
done

# measure GIT_FOLDER BRANCHES RUNS [whole]: bench/run_cost.py's runs on the
# layout of BRANCHES branches with the Git in GIT_FOLDER; with "whole",
# hyperfine's runs first, without Git's trace, for the whole run alone.
measure() (
    export PATH="$1:$PATH"
    local branches=$2 version restore
    version=$(git --version | awk '{ print $3 }')
    restore=$(restore_from "$scratch/layout-$branches")
    echo "== $branches refused squash-merged branches, Git $version"
    check_told "$branches" "$restore"
    if [ "${4:-}" = whole ]; then
        hyperfine --style basic --warmup 1 --runs "$3" --prepare "$restore" \
            --export-json "$results/refused-work-$branches-$version.json" \
            -n "twigsweep --all, answered y" "printf 'y\n' | $program --all"
    fi
    "$bench/run_cost.py" --stdin 'y\n' --prepare "$restore" "$3" "$program" --all |
        tee "$results/refused-work-$branches-$version-cost.txt"
)

cd "$run/clone"
for git_folder in "${gits[@]}"; do
    measure "$git_folder" 1000 "$runs" whole
done
# The program's own peak memory, against what Git printed to it; and the
# block with few branches, where it compares as much of main.
for branches in 10 250 500; do
    measure "${gits[0]}" "$branches" 3
done
