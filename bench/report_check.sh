#!/bin/bash
# The listing of local branches that decides the report after the
# deletions: its cost at 10,000 gone branches, 1,000 of which Git refuses
# to delete (their commits are merged nowhere), with all of them still
# there and with the 1,000 left, beside one of the 10,000 deletions a run
# makes; and --show, which deletes nothing and so never makes it.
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
# The upstream sections of the branches named on standard input.
sections() { sed 's|.*|[branch "&"]\n\tremote = origin\n\tmerge = refs/heads/&|'; }
cp .git/config "$folder/config.base"
sections < "$folder/names" >> .git/config
git update-ref --stdin < "$folder/refs"
cp .git/config "$folder/config.saved"
restore="cp '$folder/config.saved' .git/config && git update-ref --stdin < '$folder/refs'"

listing="git -c color.branch=never for-each-ref --format='%(refname)' refs/heads/"

echo "== the listing that decides the report, 10,000 branches"
hyperfine --style basic --warmup 3 --runs 30 --export-json "$results/report-check-10000.json" \
    -n "the listing, 10,000 branches" "$listing"

echo
echo "== --show, which deletes nothing and makes no such listing"
hyperfine --style basic --warmup 2 --runs 15 --export-json "$results/report-check-show.json" \
    -n "twigsweep --show" "$program --show"

echo
echo "== beside it, one deletion as the run makes 10,000 of them"
hyperfine --style basic --warmup 1 --runs 15 --export-json "$results/report-check-deletion.json" \
    --prepare "$restore" -n "git branch -d -- gone/00001" "git branch -d -- gone/00001"

echo
echo "== the listing with the 1,000 refused branches left"
# As the run leaves them: Git removes a deleted branch's section too.
awk '$3 == "HEAD" { print "delete " $2 }' "$folder/refs" | git update-ref --stdin
cp "$folder/config.base" .git/config
awk 'NR % 10 == 0' "$folder/names" | sections >> .git/config
hyperfine --style basic --warmup 3 --runs 30 --export-json "$results/report-check-1000.json" \
    -n "the listing, 1,000 branches" "$listing"
