# bash completion for zonefix: its options, file names after the options that take a file and
# directory names after --backup-dir. Installed as
# /usr/share/bash-completion/completions/zonefix.

# Completes the word under the cursor of a zonefix command line.
_zonefix() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local option=""
  # bash splits "--report=FILE" into "--report", "=" and "FILE".
  if [[ $cur == "=" ]]; then
    option=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == "=" ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif ((COMP_CWORD >= 1)); then
    option=${COMP_WORDS[COMP_CWORD - 1]}
  fi

  COMPREPLY=()
  case $option in
    --report | --plan | --dosbox-conf | --undo)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --board-dir)
      # A DOS directory, which no host name completes.
      return 0
      ;;
    --backup-dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
      ;;
  esac
  local options="--dry-run --report --plan --any-form --list-exchanges --dosbox-conf --board-dir --force --backup-dir
    --no-backup --undo -h --help -V --version"
  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}

complete -F _zonefix zonefix
