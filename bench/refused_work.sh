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
# (bench/run_cost.py, from Git's trace). Then, with each Git, two more
# layouts of 1,000: "far", merged within main's last 9,000 commits, where
# the most of main is compared; "mixed", every other branch never merged
# (told by its commits not in main). With the first Git, the first layout
# at 10, 250 and 500 branches, for the program's own peak memory.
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
# WITHIN and ABANDONED_EVERY are squash_history.py's.
make_layout() {
    local folder=$1 branches=$2 within=${3:-2000} abandoned_every=${4:-0}
    git init --quiet --bare "$folder/remote.git"
    git init --quiet "$folder/clone"
    cd "$folder/clone"
    python3 "$bench/squash_history.py" 20000 "$branches" "$within" "$abandoned_every" | git fast-import --quiet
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

# A layout that does not tell SQUASHED branches as squash merges and
# ABANDONED by their commits measures something else: stop.
check_told() {
    local squashed=$1 abandoned=$2 report told_squashed told_abandoned
    eval "$3"
    report=$(printf 'y\n' | "$program" --all 2>&1)
    told_squashed=$(grep -c ': its changes are in main already (a squash or rebase merge)' <<<"$report" || true)
    told_abandoned=$(grep -c -E ': [0-9]+ commits? not in main: git log ' <<<"$report" || true)
    if [ "$told_squashed $told_abandoned" != "$squashed $abandoned" ]; then
        echo "Expected $squashed squash merges and $abandoned abandoned branches told, got $told_squashed and $told_abandoned" >&2
        exit 1
    fi
}

for branches in 1000 500 250 10; do
    make_layout "$scratch/layout-$branches" "$branches"
done
make_layout "$scratch/layout-far" 1000 9000
make_layout "$scratch/layout-mixed" 1000 2000 2

# measure GIT_FOLDER LAYOUT SQUASHED ABANDONED RUNS [whole]:
# bench/run_cost.py's runs on the layout LAYOUT with the Git in GIT_FOLDER;
# with "whole", hyperfine's runs first, without Git's trace, for the whole
# run alone.
measure() (
    export PATH="$1:$PATH"
    local layout=$2 squashed=$3 abandoned=$4 runs=$5 version restore
    version=$(git --version | awk '{ print $3 }')
    restore=$(restore_from "$scratch/layout-$layout")
    echo "== layout $layout: $squashed refused squash-merged branches, $abandoned never merged, Git $version"
    check_told "$squashed" "$abandoned" "$restore"
    if [ "${6:-}" = whole ]; then
        hyperfine --style basic --warmup 1 --runs "$runs" --prepare "$restore" \
            --export-json "$results/refused-work-$layout-$version.json" \
            -n "twigsweep --all, answered y" "printf 'y\n' | $program --all"
    fi
    "$bench/run_cost.py" --stdin 'y\n' --prepare "$restore" "$runs" "$program" --all |
        tee "$results/refused-work-$layout-$version-cost.txt"
)

cd "$run/clone"
for git_folder in "${gits[@]}"; do
    measure "$git_folder" 1000 1000 0 "$runs" whole
    measure "$git_folder" far 1000 0 "$runs" whole
    measure "$git_folder" mixed 500 500 "$runs" whole
done
# The program's own peak memory, against what Git printed to it; and the
# block with few branches, where it compares as much of main.
for branches in 10 250 500; do
    measure "${gits[0]}" "$branches" "$branches" 0 3
done
