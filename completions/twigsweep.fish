# fish completion for twigsweep; the snippet installed as vendor_conf.d/twigsweep.fish
# lends it to `git twigsweep`.
complete -c twigsweep -f
complete -c twigsweep -l show -d 'Only list the gone branches, delete nothing'
complete -c twigsweep -l all -d 'Select every gone branch, still ask for confirmation'
complete -c twigsweep -l force -d 'Delete with git branch -D, unmerged work too'
complete -c twigsweep -l info -d 'Print the plain Git commands for the same workflow'
complete -c twigsweep -s h -l help -d 'Print the usage text'
