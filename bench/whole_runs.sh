#!/bin/bash
# Whole runs of twigsweep against the plain Git pipeline, on generated
# repositories: 10,000 gone branches for the listing, 1,000 for deletion.
# bench/layouts.sh measures the other layouts of branches.
# A second PROGRAM, when given, is timed beside the first (an earlier build).
# usage: bench/whole_runs.sh PROGRAM RESULTS_FOLDER [EARLIER_PROGRAM]
set -euo pipefail
program=$(realpath "$1")
results=$(realpath "$2")
earlier=()
[ $# -ge 3 ] && earlier=(-n "earlier twigsweep --show" "$(realpath "$3") --show")
bench=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$results"
# shellcheck source=bench/scratch_home.sh
. "$bench/scratch_home.sh"

# A clone with COUNT local branches whose upstream the remote no longer has.
# Writing the refs and the config sections in one go takes a second, where
# pushing and deleting 10,000 branches would take minutes.
make_clone() {
    local folder=$1 count=$2
    git init --quiet --bare "$folder/remote.git"
    git clone --quiet "$folder/remote.git" "$folder/clone" 2>/dev/null
    git -C "$folder/clone" commit --quiet --allow-empty -m first
    git -C "$folder/clone" push --quiet -u origin main
    seq -f "gone/%05g" 1 "$count" > "$folder/names"
    sed 's|.*|update refs/heads/& HEAD|' "$folder/names" > "$folder/refs"
    sed 's|.*|[branch "&"]\n\tremote = origin\n\tmerge = refs/heads/&|' "$folder/names" > "$folder/sections"
    git -C "$folder/clone" update-ref --stdin < "$folder/refs"
    cat "$folder/sections" >> "$folder/clone/.git/config"
    cp "$folder/clone/.git/config" "$folder/config.saved"
}

make_clone "$scratch/listing" 10000
make_clone "$scratch/deletion" 1000
listing="$scratch/listing/clone"
deletion="$scratch/deletion/clone"

echo "== twigsweep --show against the plain pipeline, 10,000 gone branches"
cd "$listing"
hyperfine --style basic --warmup 2 --runs 15 --export-json "$results/show.json" \
    -n "twigsweep --show" "$program --show" "${earlier[@]}" \
    -n "git fetch --prune; git branch -vv | awk" \
    "git fetch --prune && git branch -vv | awk '/: gone]/{print \$1}'" \
    -n "the Git commands twigsweep starts" \
    "git rev-parse --git-dir --git-common-dir --is-inside-work-tree && git fetch --prune && git -c color.branch=never branch -vv && git -c color.branch=never for-each-ref --format='%(refname)%00%(upstream)%00%(objectname)%00%(symref)%00%(worktreepath)%00%(HEAD)%00' && git symbolic-ref --quiet HEAD"

echo
echo "== where the time of twigsweep --show goes"
"$bench/run_cost.py" 15 "$program" --show | tee "$results/show-cost.txt"

echo
echo "== deleting 1,000 gone branches: --all --force against xargs -n1 git branch -D"
cd "$deletion"
restore="cp '$scratch/deletion/config.saved' .git/config && git update-ref --stdin < '$scratch/deletion/refs'"
hyperfine --style basic --warmup 1 --runs 5 --export-json "$results/delete.json" --prepare "$restore" \
    -n "twigsweep --all --force" "printf 'y\n' | $program --all --force" \
    -n "xargs -n1 git branch -D" "xargs -n1 git branch -D < '$scratch/deletion/names'"

echo
echo "== where the time of deleting 1,000 gone branches goes, and the window the check of their commits leaves"
"$bench/run_cost.py" --stdin 'y\n' --prepare "$restore" 5 "$program" --all --force | tee "$results/delete-cost.txt"
