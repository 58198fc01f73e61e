# Sourced by the whole-run benchmarks: a scratch folder, removed at the
# end, that is also HOME, so that no configuration of the user's reaches
# Git, and a fixed identity for the commits the benchmarks make.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=tools/exit-on-signals
. "$bench/../tools/exit-on-signals"
export HOME="$scratch" GIT_CONFIG_NOSYSTEM=1 LC_ALL=C
export GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=bench@example.com
export GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=bench@example.com
git config --global init.defaultBranch main
# No automatic maintenance: newer Gits run it detached after a push, a
# commit or a fetch, beside the next run being measured.
git config --global maintenance.auto false
git config --global receive.autogc false
