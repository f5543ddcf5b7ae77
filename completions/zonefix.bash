# bash completion for zonefix: its options not given yet (zonefix refuses one given twice),
# file names after the options that take a file, directory names after --backup-dir and the
# formats after --summary. Installed as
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
    --backup-dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
      ;;
    --summary)
      mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
      return 0
      ;;
  esac
  local options=" --dry-run --report --plan --any-form --list-exchanges --dosbox-conf --force
    --backup-dir --no-backup --undo --summary -h --help -V --version "
  options=${options//$'\n'/ }
  # The options before the cursor, each with its other name, are not offered again.
  local i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      -h | --help) options=${options/ -h / } options=${options/ --help / } ;;
      -V | --version) options=${options/ -V / } options=${options/ --version / } ;;
      -*) options=${options/ ${word%%=*} / } ;;
    esac
  done
  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}

complete -F _zonefix zonefix
