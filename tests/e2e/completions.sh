#!/usr/bin/env bash
# The shell completions (completions/) against the program's own option table, as --help lists
# it: bash and fish, run for real, offer exactly its options, file names after each option
# whose value is a file and only directories after one whose value is a directory, and no
# file names elsewhere; zsh's _arguments gets exactly the table's options, each value with the
# matching completer.
# Usage: completions.sh ZONEFIX_BINARY BUILD_DIR
source "$(dirname "$0")/harness.bash"
need bash fish zsh

completions=$build/completions  # made by the build from the option table

# The option table from --help: its lines "  -x, --name VALUE   text" and "      --name ...".
declare -A value_of=()  # the value's name of each long option; empty for none
longs=()
shorts=()
while IFS= read -r line; do
  if [[ $line =~ ^\ \ (-([A-Za-z]),\ |\ \ \ \ )--([a-z][a-z-]*)(\ ([A-Z]+))?(\ |$) ]]; then
    [[ -n ${BASH_REMATCH[2]} ]] && shorts+=("-${BASH_REMATCH[2]}")
    longs+=("--${BASH_REMATCH[3]}")
    value_of["--${BASH_REMATCH[3]}"]=${BASH_REMATCH[5]}
  fi
done < <("$zonefix" --help </dev/null)
((${#longs[@]} >= 10)) || fail "only ${#longs[@]} options found in --help"
((${#shorts[@]} >= 2)) || fail "no one-letter options found in --help"
sorted() { printf '%s\n' "$@" | sort; }
all_longs=$(sorted "${longs[@]}")
all_options=$(sorted "${longs[@]}" "${shorts[@]}")
# What a value should complete to: "file" or "directory", "dos" for a DOS directory, which
# no host name completes, or "format" for one of a few words (or "" for an option without a
# value).
kind_of() {
  case ${value_of[$1]} in
    "") echo "" ;;
    DIR) echo directory ;;
    FORMAT) echo format ;;
    DOSDIR) echo dos ;;
    *) echo file ;;
  esac
}

# A scratch directory holding one file and one directory to complete.
cd "$scratch" && mkdir places && cd places && : >moves.csv && mkdir keep || fail "no scratch files"

# --- bash: the completion function on a made-up command line.
bash_complete() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _zonefix; printf "%s\n" "${COMPREPLY[@]}"' bash "$completions/zonefix.bash" zonefix "$@" |
    sed 's:/$::' | sort
}
[[ $(bash -c 'source "$1"; complete -p zonefix' bash "$completions/zonefix.bash") == \
  "complete -F _zonefix zonefix" ]] || fail "bash: the completion is not bound to zonefix"
[[ $(bash_complete --) == "$all_longs" ]] ||
  fail "bash offers for '--':"$'\n'"$(diff <(bash_complete --) <(echo "$all_longs"))"
[[ $(bash_complete -) == "$all_options" ]] ||
  fail "bash offers for '-':"$'\n'"$(diff <(bash_complete -) <(echo "$all_options"))"

# An option already given is not offered again, nor its other name; zsh's _arguments and
# fish leave them out by themselves.
given=$(bash_complete --dry-run --report moves.csv -h --summary=json --)
for gone in --dry-run --report --help --summary; do
  grep -qx -- "$gone" <<<"$given" && fail "bash offers $gone again: $given"
done
[[ $(wc -l <<<"$given") -eq $((${#longs[@]} - 4)) ]] ||
  fail "bash, after four options, offers: $given"

# --- fish: its own completer, asked as the shell asks it.
fish_complete() {
  fish --no-config -c "source '$completions/zonefix.fish'; complete -C '$1'" | cut -f 1 |
    sed 's:/$::' | sort
}
[[ $(fish_complete "zonefix --") == "$all_longs" ]] ||
  fail "fish offers for '--':"$'\n'"$(diff <(fish_complete "zonefix --") <(echo "$all_longs"))"
[[ $(fish_complete "zonefix -") == "$all_options" ]] ||
  fail "fish offers for '-':"$'\n'"$(diff <(fish_complete "zonefix -") <(echo "$all_options"))"

# Values: a file option offers both entries, a directory option only the directory, and an
# option without a value no file at all.
files=$(sorted keep moves.csv)
for option in "${longs[@]}"; do
  case $(kind_of "$option") in
    file) wanted=$files ;;
    directory) wanted=keep ;;
    format) wanted=$(sorted json text) ;;
    *) wanted="" ;;
  esac
  for shell in bash fish; do
    for form in separate joined; do
      if [[ $shell == bash && $form == separate ]]; then
        got=$(bash_complete "$option" "")
      elif [[ $shell == bash ]]; then
        got=$(bash_complete "$option" "=" "")
        [[ -z $wanted ]] && continue
      elif [[ $form == separate ]]; then
        got=$(fish_complete "zonefix $option ")
      else
        [[ -z $wanted ]] && continue
        got=$(fish_complete "zonefix $option=" | sed "s:^$option=::")
      fi
      if [[ -n $wanted ]]; then
        [[ $got == "$wanted" ]] || fail "$shell, $form, after $option: '$got', wanted '$wanted'"
      else
        grep -qx moves.csv <<<"$got" && fail "$shell offers a file after $option"
      fi
    done
  done
done

# --- zsh: the specs the completion hands to _arguments.
specs=$(cd "$scratch" && zsh -f -c '_arguments() { print -rl -- "$@"; }; source "$1"' zsh \
  "$completions/_zonefix") || fail "zsh cannot read _zonefix"
[[ $(head -n 1 "$completions/_zonefix") == "#compdef zonefix" ]] || fail "_zonefix: no #compdef line"
declare -A zsh_action=()
while IFS= read -r item; do
  [[ $item == -* || $item == "("* || $item == "*-"* ]] || continue
  [[ $item == -S ]] && continue
  item=${item#\(*\)}
  item=${item#\*}  # an option that may be given again
  if [[ $item =~ ^(-[A-Za-z]|--[a-z][a-z-]*)(=?)\[[^]]*\](:[^:]*:(.*))?$ ]]; then
    zsh_action[${BASH_REMATCH[1]}]="${BASH_REMATCH[2]}${BASH_REMATCH[4]}"
  else
    fail "zsh: an argument of an unknown form: $item"
  fi
done <<<"$specs"
[[ $(sorted "${!zsh_action[@]}") == "$all_options" ]] ||
  fail "zsh offers:"$'\n'"$(diff <(sorted "${!zsh_action[@]}") <(echo "$all_options"))"
for option in "${longs[@]}"; do
  case $(kind_of "$option") in
    file) wanted="=_files" ;;
    directory) wanted="=_files -/" ;;
    format) wanted="=(text json)" ;;
    dos) wanted="=" ;;
    *) wanted="" ;;
  esac
  [[ ${zsh_action[$option]} == "$wanted" ]] ||
    fail "zsh completes $option with '${zsh_action[$option]}', wanted '$wanted'"
done
finish
