#!/bin/bash
# twigsweep --show in each layout of branches users have, against its
# floor: the Git commands of the workflow plus one plain listing of the refs
# with their upstreams, which is all the program asks of Git. Also the share
# of the run that confirms gone (from Git's trace, bench/run_cost.py), and
# the plain recipe (fetch, then `git branch -vv` through awk) beside it.
#   half-folders:     10,000 branches, half gone in gone/, half live in live/
#   half-interleaved: the same, alternating in one folder, feature/
#   half-top:         the same, alternating at the top level
#   gone-10000, gone-50000: every branch gone, at the top level
# The live branches have diverged from their upstreams, 50 commits each
# side, so that anything that counts ahead and behind pays for it.
# Each GIT_FOLDER (a folder holding `git`) is measured in turn; the
# machine's own Git when none is given.
# usage: bench/layouts.sh PROGRAM RESULTS_FOLDER RUNS [GIT_FOLDER...]
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/gits_arguments.sh
. "$bench/gits_arguments.sh"
# shellcheck source=bench/scratch_home.sh
. "$bench/scratch_home.sh"

floor="git rev-parse --git-dir --git-common-dir --is-inside-work-tree >/dev/null && git fetch --prune && git -c color.branch=never branch -vv >/dev/null && git -c color.branch=never for-each-ref --format='%(refname)%00%(upstream)%00' >/dev/null && git symbolic-ref --quiet HEAD >/dev/null"
recipe="git fetch --prune && git branch -vv | awk '/: gone]/{print \$1}' >/dev/null"

# A clone whose branches are the lines of the file NAMES: "gone NAME" for a
# branch whose upstream the remote no longer has, "live NAME" for one whose
# upstream lives and has diverged. Refs and configuration are written in
# one go and packed, as a long-lived clone has them.
make_clone() {
    local folder=$1 names=$2
    git init --quiet --bare "$folder/remote.git"
    git clone --quiet "$folder/remote.git" "$folder/clone" 2>/dev/null
    cd "$folder/clone"
    git commit --quiet --allow-empty -m first
    local base tree ours theirs
    base=$(git rev-parse HEAD)
    tree=$(git rev-parse "HEAD^{tree}")
    ours=$base
    theirs=$base
    for n in $(seq 50); do
        ours=$(git commit-tree "$tree" -p "$ours" -m "ours $n")
        theirs=$(git commit-tree "$tree" -p "$theirs" -m "theirs $n")
    done
    git push --quiet -u origin main
    git push --quiet origin "$theirs:refs/heads/upstream-tip"
    awk -v ours="$ours" -v theirs="$theirs" -v base="$base" '
        $1 == "gone" { print "create refs/heads/" $2 " " base }
        $1 == "live" { print "create refs/heads/" $2 " " ours; print "create refs/remotes/origin/" $2 " " theirs }
    ' "$names" | git update-ref --stdin
    awk '{ print "[branch \"" $2 "\"]\n\tremote = origin\n\tmerge = refs/heads/" $2 }' "$names" >> .git/config
    awk -v theirs="$theirs" '$1 == "live" { print "create refs/heads/" $2 " " theirs }' "$names" |
        git -C "$folder/remote.git" update-ref --stdin
    git pack-refs --all
    cd - >/dev/null
}

for layout in half-folders half-interleaved half-top gone-10000 gone-50000; do
    names="$scratch/$layout.names"
    case $layout in
        half-folders) { seq -f "gone gone/%05g" 1 5000; seq -f "live live/%05g" 1 5000; } > "$names" ;;
        half-interleaved) seq 1 10000 | awk '{ printf "%s feature/%05d\n", ($1 % 2 ? "gone" : "live"), $1 }' > "$names" ;;
        half-top) seq 1 10000 | awk '{ printf "%s b%05d\n", ($1 % 2 ? "gone" : "live"), $1 }' > "$names" ;;
        gone-*) seq -f "gone b%05g" 1 "${layout#gone-}" > "$names" ;;
    esac
    make_clone "$scratch/$layout" "$names"
    for git_folder in "${gits[@]}"; do
        version=$(PATH="$git_folder:$PATH" git --version | awk '{ print $3 }')
        echo "== $layout, Git $version"
        (
            cd "$scratch/$layout/clone"
            export PATH="$git_folder:$PATH"
            hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$results/$layout-$version.json" \
                -n "twigsweep --show" "$program --show" -n "floor" "$floor" -n "plain recipe" "$recipe"
            "$bench/run_cost.py" "$runs" "$program" --show | tee "$results/$layout-$version-cost.txt"
        )
    done
    rm -rf "${scratch:?}/$layout"
done
