#!/bin/bash
# The listing of local branches that checks the chosen branches before
# the deletions and decides the report after them: its cost at 10,000 gone
# branches, 1,000 of which Git refuses
# to delete (their commits are merged nowhere), beside 5,000 live ones,
# with all of them still there and as a run leaves them, beside one of the
# 10,000 deletions a run makes; and --show, which deletes nothing and so
# never makes it. In each layout of branches users have:
#   folders:     gone/NAME and live/NAME
#   interleaved: feature/NAME-gone and feature/NAME-live, side by side
#   top:         NAME-gone and NAME-live at the top level
# usage: bench/report_check.sh PROGRAM RESULTS_FOLDER
set -euo pipefail
program=$(realpath "$1")
results=$(realpath "$2")
mkdir -p "$results"
bench=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/scratch_home.sh
. "$bench/scratch_home.sh"

listing="git -c color.branch=never for-each-ref --format='%(refname)%00%(objectname)%00%(objectname:short)%00%(symref)%00%(worktreepath)%00' refs/heads/"
# The upstream sections of the branches named on standard input.
sections() { sed 's|.*|[branch "&"]\n\tremote = origin\n\tmerge = refs/heads/&|'; }

# measure LAYOUT GONE_PATTERN LIVE_PATTERN (printf patterns of a number)
measure() {
    local layout=$1 folder="$scratch/$1"
    git init --quiet --bare "$folder/remote.git"
    git clone --quiet "$folder/remote.git" "$folder/clone" 2>/dev/null
    cd "$folder/clone"
    git commit --quiet --allow-empty -m first
    git push --quiet -u origin main
    local unmerged
    unmerged=$(git commit-tree -p HEAD -m "work that exists nowhere else" "$(git rev-parse 'HEAD^{tree}')")
    seq -f "$2" 1 10000 > "$folder/names"
    # Every tenth gone branch holds the unmerged commit: 1,000 refusals.
    awk -v unmerged="$unmerged" '{ print "update refs/heads/" $0 " " (NR % 10 == 0 ? unmerged : "HEAD") }' \
        "$folder/names" > "$folder/refs"
    seq -f "$3" 1 5000 | sed 's|.*|update refs/heads/& HEAD|' > "$folder/live"
    cp .git/config "$folder/config.base"
    sections < "$folder/names" >> .git/config
    git update-ref --stdin < "$folder/refs"
    git update-ref --stdin < "$folder/live"
    cp .git/config "$folder/config.saved"
    local restore="cp '$folder/config.saved' .git/config && git update-ref --stdin < '$folder/refs'"

    echo "== $layout: the listing that checks the chosen branches before the deletions, 15,000 branches"
    hyperfine --style basic --warmup 3 --runs 30 --export-json "$results/report-check-$layout-all.json" \
        -n "$layout: the listing, all branches" "$listing"
    echo "== $layout: --show, which deletes nothing and makes no such listing"
    hyperfine --style basic --warmup 1 --runs 5 --export-json "$results/report-check-$layout-show.json" \
        -n "$layout: twigsweep --show" "$program --show"
    local first
    first=$(head -n 1 "$folder/names")
    echo "== $layout: one deletion, as the run makes 10,000 of them"
    hyperfine --style basic --warmup 1 --runs 15 --export-json "$results/report-check-$layout-deletion.json" \
        --prepare "$restore" -n "$layout: git branch -d" "git branch -d -- $first"
    echo "== $layout: the listing with the 1,000 refused and the live branches left"
    # As the run leaves them: Git removes a deleted branch's section too.
    awk '$3 == "HEAD" { print "delete " $2 }' "$folder/refs" | git update-ref --stdin
    cp "$folder/config.base" .git/config
    awk 'NR % 10 == 0' "$folder/names" | sections >> .git/config
    hyperfine --style basic --warmup 3 --runs 30 --export-json "$results/report-check-$layout-left.json" \
        -n "$layout: the listing, as a run leaves it" "$listing"
}

measure folders "gone/%05g" "live/%05g"
measure interleaved "feature/%05g-gone" "feature/%05g-live"
measure top "%05g-gone" "%05g-live"
