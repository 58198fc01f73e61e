# bash completion for twigsweep, and for `git twigsweep` through Git's own
# completion, which calls _git_twigsweep (loading this file as
# git-twigsweep when bash-completion loads completions on demand).

_twigsweep() {
    local word=${COMP_WORDS[COMP_CWORD]}
    mapfile -t COMPREPLY < <(compgen -W "--show --all --force --info -h --help" -- "$word")
}

_git_twigsweep() {
    __gitcomp "--show --all --force --info --help"
}

complete -F _twigsweep twigsweep
