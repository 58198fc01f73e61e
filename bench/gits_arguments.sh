# Sourced, with `bench` set, by the benchmarks run with each of several
# Gits, whose arguments are PROGRAM RESULTS_FOLDER RUNS [GIT_FOLDER...]:
# `gits` holds the folders, the machine's own Git's when none is given.
program=$(realpath "$1")
results=$(realpath "$2")
runs=$3
shift 3
gits=("$@")
[ ${#gits[@]} -gt 0 ] || gits=("$(dirname "$(command -v git)")")
mkdir -p "$results"
