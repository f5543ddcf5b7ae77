#!/usr/bin/env bash
# zonefix.exe under Wine in a tmux pane against the Linux zonefix in a pane of the same size,
# on the same board with the same keys: each screen is compared cell by cell, characters and
# colours, and the cursor where it is shown. One case a run:
#
#   console_screens.sh CASE WINE_RUN ZONEFIX.EXE LINUX_ZONEFIX SOURCE_DIR
#
#   colour    80x25: the prompt, the closing screen after Y, the board as on Linux
#   cancel    80x25: the prompt, the cancelled screen after N, the last screen after the end
#   no_color  80x25 with NO_COLOR (and TERM=dumb, which Windows does not look at): prompt, closing
#   large     120x40: the buffer sized to the screen and put back: prompt, cancelled, last screen
#   rows24    80x24: row 25 left off: prompt, closing
#   resize    80x25 made 100x30 at the prompt: prompt, closing
#   working   80x25 on a large board: screens taken while the records go by, then the closing one
#   refusals  a console below 80x24 refused; Ctrl+C ends with 130 and the console as it was
set -uo pipefail
case=$1
wine_run=$2
zonefix=$3
linux=$4
source_dir=$5
export LC_ALL=C.UTF-8
command -v tmux >/dev/null || { echo "no tmux" >&2; exit 1; }
work=$(mktemp -d)
cells=$source_dir/tests/windows/screen_cells.py
declare -A sockets=()
cleanup() {
  local pane
  for pane in "${!sockets[@]}"; do tm "$pane" kill-server 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL $case: $*" >&2
  failures=$((failures + 1))
}

# tmux on the server of pane $1 (win or linux); each pane has a server of its own.
tm() {
  local pane=$1
  shift
  tmux -S "$work/tmux-$pane" -f /dev/null -u "$@"
}
capture() { tm "$1" capture-pane -p -e -t "$1"; }
text() { tm "$1" capture-pane -p -t "$1"; }
# "ROW COLUMN" of the cursor of pane $1 when it is shown, "hidden" when not.
cursor() {
  tm "$1" display -p -t "$1" '#{?cursor_flag,#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1},hidden}'
}

# Starts pane $1 of $2 x $3 columns and rows running the shell text $4 in the board $work/$1.
# The pane's shell notes the terminal mode before and after, and the exit status.
start() {
  local pane=$1 columns=$2 rows=$3 command=$4
  sockets[$pane]=1
  cat >"$work/$pane.sh" <<PANE
cd '$work/$pane/WC30' 2>/dev/null || cd '$work/$pane' || exit
stty -g >'$work/$pane.before'
$command
echo \$? >'$work/$pane.status.tmp'
stty -g >'$work/$pane.after'
mv '$work/$pane.status.tmp' '$work/$pane.status'
exec sleep 600
PANE
  tm "$pane" new-session -d -x "$columns" -y "$rows" -s "$pane" \
    "timeout 300 bash --norc --noprofile '$work/$pane.sh'" || fail "tmux could not start $pane"
}

# Copies board $1 (a directory below $source_dir, or a path) for both panes and starts them at
# $2 x $3; $4 sets more of the Windows run's environment, $5 of the Linux run's; $6 gives
# both runs their arguments.
start_both() {
  local board=$1 columns=$2 rows=$3
  rm -rf "$work/win" "$work/linux"
  cp -R "$board" "$work/win"
  cp -R "$board" "$work/linux"
  start win "$columns" "$rows" "${4:-} ZONEFIX_DRIVE_C='Z:$work/win' '$wine_run' '$zonefix' ${6:-}"
  start linux "$columns" "$rows" "env -u NO_COLOR ${5:-} ZONEFIX_DRIVE_C='$work/linux' '$linux' ${6:-}"
}

# Waits up to $2 seconds (default 60) for text $1 in pane $3.
wait_for() {
  local limit=$((SECONDS + ${2:-60}))
  until text "$3" | grep -qF -- "$1"; do
    ((SECONDS < limit)) || { fail "no '$1' in pane $3:"; text "$3" >&2; return 1; }
    sleep 0.1
  done
}

# Takes the screen of pane linux once it stands still (two captures in a row the same) into
# $work/$1.linux, with its cursor.
reference() {
  local limit=$((SECONDS + 20))
  capture linux >"$work/$1.linux"
  while :; do
    sleep 0.1
    capture linux >"$work/$1.next"
    cmp -s "$work/$1.linux" "$work/$1.next" && break
    mv "$work/$1.next" "$work/$1.linux"
    ((SECONDS < limit)) || break
  done
  cursor linux >"$work/$1.linux-cursor"
}

# Each pane's screens name its own user file (the prompt, the line after the screen): the
# Windows pane's in the Windows form ("Z:\...\win\..."), of the same length as the Linux
# pane's ("/.../linux/...").
windows_board="Z:${work//\//\\}\\win"
linux_board="$work/linux"
# Screen $1 of pane win with the paths below its board named as the Linux pane names its own.
capture_win() {
  capture win | python3 -c '
import re, sys
text, board, linux = sys.stdin.read(), sys.argv[1], sys.argv[2]
below = re.escape(board) + r"((?:\\[^\\\s,()]+)*)"
print(re.sub(below, lambda m: linux + m.group(1).replace("\\", "/"), text), end="")
' "$windows_board" "$linux_board" >"$work/$1.win"
}

# Compares screen $1 of pane win with the reference, polling until they are the same cell for
# cell, cursor included, for up to 30 seconds; then names the cells that differ.
same_screen() {
  local name=$1 limit=$((SECONDS + 30))
  while :; do
    capture_win "$name"
    if python3 "$cells" same "$work/$name.win" "$work/$name.linux" >/dev/null &&
      [[ $(cursor win) == "$(cat "$work/$name.linux-cursor")" ]]; then
      return 0
    fi
    ((SECONDS < limit)) || break
    sleep 0.1
  done
  fail "$name screen differs (Windows, Linux):"
  python3 "$cells" same "$work/$name.win" "$work/$name.linux" >&2
  echo "cursor $(cursor win), on Linux $(cat "$work/$name.linux-cursor")" >&2
  text win >&2
}

# Waits up to 60 s until the terminal of pane $1 echoes no more: Wine's console turns the
# echo off on its own time, which may come after the screen is drawn.
wait_raw() {
  local tty limit=$((SECONDS + 60))
  tty=$(tm "$1" display -p -t "$1" '#{pane_tty}')
  until stty -F "$tty" -a 2>/dev/null | grep -qE '(^| )-echo( |$)'; do
    ((SECONDS < limit)) || { fail "the terminal of pane $1 still echoes"; return 1; }
    sleep 0.1
  done
}

# Both panes: the prompt, compared, and both ready for keys.
prompt() {
  wait_for "OK to proceed" 60 linux && wait_for "OK to proceed" 60 win || return 1
  reference prompt
  same_screen prompt
  wait_raw linux
  wait_raw win
}

# Sends key $1 to both panes, waits for text $2 in both and compares screen $3.
answer() {
  tm linux send-keys -t linux "$1"
  tm win send-keys -t win "$1"
  wait_for "$2" 60 linux && reference "$3"
  wait_for "$2" 60 win && same_screen "$3"
}

# Waits up to 60 s for the run in pane $1 to end; gives its exit status.
status() {
  local limit=$((SECONDS + 60))
  until [[ -f $work/$1.status ]]; do
    ((SECONDS < limit)) || { echo "still running"; return; }
    sleep 0.1
  done
  cat "$work/$1.status"
}

# Checks that both runs ended with status $1 and left the terminal mode as it was.
ended() {
  local pane
  for pane in linux win; do
    [[ $(status $pane) == "$1" ]] || fail "$pane: exit status $(status $pane), not $1"
    cmp -s "$work/$pane.before" "$work/$pane.after" || fail "$pane: terminal mode not restored"
  done
}

# After both runs ended: the last screen, the summary line under it, compared; the note that
# only Windows writes (it cannot list the file's other users) is taken out.
last_screen() {
  status linux >/dev/null
  status win >/dev/null
  reference last
  capture_win last
  python3 "$cells" last "$work/last.win" "$work/last.linux" "$(cursor win)" \
    "$(cat "$work/last.linux-cursor")" >"$work/last.problems" || {
    fail "last screen differs (Windows, Linux):"
    cat "$work/last.problems" >&2
    text win >&2
  }
}

sample=$source_dir/samples/board/c
users=WC30/DATA/ALLUSERS.DAT
case $case in
  colour | no_color | rows24 | resize)
    columns=80 rows=25 win_env="" linux_env=""
    [[ $case == rows24 ]] && rows=24
    [[ $case == no_color ]] && win_env="env NO_COLOR=1 TERM=dumb" linux_env="NO_COLOR=1"
    start_both "$sample" "$columns" "$rows" "$win_env" "$linux_env"
    prompt
    if [[ $case == resize ]]; then
      tm win resize-window -t win -x 100 -y 30
      tm linux resize-window -t linux -x 100 -y 30
      wait_for "OK to proceed" 60 linux && reference resized
      same_screen resized
    fi
    answer Y "Telephone Area Codes Updated" closing
    ended 0
    cmp -s "$work/win/$users" "$source_dir/samples/expected/ALLUSERS.DAT" ||
      fail "ALLUSERS.DAT differs from the expected one"
    ;;
  cancel | large)
    columns=80 rows=25
    [[ $case == large ]] && columns=120 rows=40
    start_both "$sample" "$columns" "$rows"
    prompt
    answer N "CANCELLED AT OPERATOR'S REQUEST" cancelled
    ended 1
    last_screen
    cmp -s "$work/win/$users" "$sample/$users" || fail "ALLUSERS.DAT changed"
    ;;
  working)
    python3 "$source_dir/bench/make_board.py" "$work/big" --records 65535 --length 512 >/dev/null
    start_both "$work/big" 80 25 "" "" --no-backup
    prompt
    # Linux first, whose closing screen holds every cell a working screen keeps.
    tm linux send-keys -t linux Y
    wait_for "Telephone Area Codes Updated" 60 linux && reference closing
    # The screens of zonefix.exe while the records go by, taken as fast as tmux gives them
    # and checked once the work is done.
    tm win send-keys -t win Y
    taken=()
    limit=$((SECONDS + 120))
    while ((SECONDS < limit)); do
      capture win >"$work/working.${#taken[@]}"
      grep -qF "Telephone Area Codes Updated" "$work/working.${#taken[@]}" && break
      grep -qF "Records  Read: " "$work/working.${#taken[@]}" && taken+=("$work/working.${#taken[@]}")
      sleep 0.05
    done
    ((${#taken[@]} >= 3)) || fail "only ${#taken[@]} working screens seen"
    python3 "$cells" working "$work/closing.linux" "$work/big/DATA/ALLUSERS.DAT" "${taken[@]}" \
      >"$work/working.problems" || {
      fail "working screens:"
      head -20 "$work/working.problems" >&2
    }
    echo "${#taken[@]} working screens checked"
    wait_for "Telephone Area Codes Updated" 60 win && same_screen closing
    ended 0
    cmp -s "$work/win/DATA/ALLUSERS.DAT" "$work/linux/DATA/ALLUSERS.DAT" ||
      fail "ALLUSERS.DAT differs from the Linux one"
    ;;
  refusals)
    rm -rf "$work/win" && cp -R "$sample" "$work/win"
    start win 70 20 "ZONEFIX_DRIVE_C='Z:$work/win' '$wine_run' '$zonefix'"
    [[ $(status win) == 1 ]] || fail "small console: exit status $(status win)"
    text win | tr -d '\n' | grep -q "the terminal is 70 columns by 20 rows" ||
      fail "small console: no refusal: $(text win)"
    cmp -s "$work/win.before" "$work/win.after" || fail "small console: terminal mode not restored"
    tm win kill-server
    rm -rf "$work/win" "$work/win.status" && cp -R "$sample" "$work/win"
    start win 80 25 "ZONEFIX_DRIVE_C='Z:$work/win' '$wine_run' '$zonefix'"
    wait_for "OK to proceed" 60 win && wait_raw win
    tm win send-keys -t win C-c
    [[ $(status win) == 130 ]] || fail "Ctrl+C: exit status $(status win)"
    cmp -s "$work/win/$users" "$sample/$users" || fail "Ctrl+C: ALLUSERS.DAT changed"
    cmp -s "$work/win.before" "$work/win.after" || fail "Ctrl+C: terminal mode not restored"
    ;;
  *)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac

((failures == 0)) || exit 1
echo "console screens under Wine, $case: ok"
