# Kept for scripts written against the old names: the harness, with the screen driver and
# the helpers' former names.
source "$(dirname "${BASH_SOURCE[0]}")/harness.bash" "$@"
DRIVER="$build/tests/zonefix_screen_driver"
WORK=$work
screen_row() { row "$@"; }
screen_with_attributes() { tm capture-pane -p -e -t zf; }
cursor() { tm display -p -t zf '#{cursor_y},#{cursor_x},#{cursor_flag}'; }
wait_for_text() { wait_for "$1"; }
command_pid() { zonefix_pid; }
expect_end_with() { [[ $(exit_status) == "$1" ]] || fail "exit status $(exit_status), not $1"; }
