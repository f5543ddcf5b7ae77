# fish completion for zonefix: its options with their descriptions, file names after the
# options that take a file and directory names after --backup-dir. Installed as
# /usr/share/fish/vendor_completions.d/zonefix.fish.

# zonefix takes no arguments: no file names but after an option that takes one.
complete -c zonefix -f
complete -c zonefix -s h -l help -d 'show the help text'
complete -c zonefix -s V -l version -d 'show the version and the licence'
complete -c zonefix -l dry-run -d 'read, show and count the records, but write nothing'
complete -c zonefix -l report -r -F -d 'write a CSV list of the rewritten records to a new FILE'
complete -c zonefix -l plan -r -F -d 'move the numbers by the split plan in FILE'
complete -c zonefix -l any-form -d 'also move the phones written in another form, each kept in its form'
complete -c zonefix -l list-exchanges -d 'print the split plan in force and exit'
complete -c zonefix -l dosbox-conf -r -F -d 'map the drives as the mount lines of an emulator config'
complete -c zonefix -l force -d 'go on although another program has ALLUSERS.DAT open'
# The directories of the value, also in the form --backup-dir=DIR.
complete -c zonefix -l backup-dir -x -d 'put the backup in DIR' \
    -a '(__fish_complete_directories (commandline -ct | string replace -r -- "^--[^=]*=" ""))'
complete -c zonefix -l no-backup -d 'make no backup before the first write'
complete -c zonefix -l undo -r -F -d 'put back the phones from BACKUP, a backup of ALLUSERS.DAT'
complete -c zonefix -l summary -x -a 'text json' -d 'write the summary as text or as one JSON object'
