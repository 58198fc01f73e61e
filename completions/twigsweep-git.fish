# fish: `git twigsweep`. Fish's git completion does not complete commands
# it does not know, so the subcommand is offered here, and its options are
# those of twigsweep's own completion.
complete -c git -f -n __fish_git_needs_command -a twigsweep -d 'Delete local branches whose upstream is gone'
complete -c git -f -n '__fish_seen_subcommand_from twigsweep' -a '(complete -C "twigsweep "(commandline -ct))'
