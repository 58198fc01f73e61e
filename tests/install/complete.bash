# Prints, one a line, what bash's programmable completion offers for the
# last of the words given, as Tab would after typing them all:
#   bash complete.bash git twigsweep --
# Completions load on demand, as in an interactive shell with
# bash-completion, from the folders XDG_DATA_DIRS names.
source /usr/share/bash-completion/bash_completion
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
_completion_loader "$1"
registered=$(complete -p "$1")
function=${registered##*-F }
function=${function%% *}
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
