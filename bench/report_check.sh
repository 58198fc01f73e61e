#!/bin/bash
# The listing of local branches that decides the report after the
# deletions: its cost at 10,000 gone branches, 1,000 of which Git refuses
# to delete (their commits are merged nowhere), beside the whole run; and
# --show, which deletes nothing and so never makes it.
# usage: bench/report_check.sh PROGRAM RESULTS_FOLDER
set -euo pipefail
program=$(realpath "$1")
results=$(realpath "$2")
mkdir -p "$results"
bench=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/scratch_home.sh
. "$bench/scratch_home.sh"

folder="$scratch/refused"
git init --quiet --bare "$folder/remote.git"
git clone --quiet "$folder/remote.git" "$folder/clone" 2>/dev/null
cd "$folder/clone"
git commit --quiet --allow-empty -m first
git push --quiet -u origin main
unmerged=$(git commit-tree -p HEAD -m "work that exists nowhere else" "$(git rev-parse 'HEAD^{tree}')")
seq -f "gone/%05g" 1 10000 > "$folder/names"
# Every tenth branch holds the unmerged commit: 1,000 refusals.
awk -v unmerged="$unmerged" '{ print "update refs/heads/" $0 " " (NR % 10 == 0 ? unmerged : "HEAD") }' \
    "$folder/names" > "$folder/refs"
sed 's|.*|[branch "&"]\n\tremote = origin\n\tmerge = refs/heads/&|' "$folder/names" >> .git/config
git update-ref --stdin < "$folder/refs"
cp .git/config "$folder/config.saved"
restore="cp '$folder/config.saved' .git/config && git update-ref --stdin < '$folder/refs'"

listing="git -c color.branch=never for-each-ref --format=%(refname) refs/heads/"

echo "== the listing that decides the report, 10,000 branches"
hyperfine --style basic --warmup 3 --runs 30 --export-json "$results/report-check-10000.json" \
    -n "the listing, 10,000 branches" "$listing"

echo
echo "== --show, which deletes nothing and makes no such listing"
hyperfine --style basic --warmup 2 --runs 15 --export-json "$results/report-check-show.json" \
    -n "twigsweep --show" "$program --show"

echo
echo "== the whole run: --all deletes 9,000 branches, Git refuses 1,000"
hyperfine --style basic --warmup 0 --runs 3 --export-json "$results/report-check-run.json" --prepare "$restore" \
    -n "twigsweep --all" "printf 'y\\n' | $program --all > /dev/null 2>&1"

echo
echo "== the listing as the run makes it, with the 1,000 refused branches left"
printf 'y\n' | "$program" --all 2>/dev/null | tail -n 2
hyperfine --style basic --warmup 3 --runs 30 --export-json "$results/report-check-1000.json" \
    -n "the listing, 1,000 branches" "$listing"
