#!/usr/bin/env bash
# A run refused because its terminal is smaller than 80x24 leaves no report file behind, so
# the next run can make it; a report file that already existed is left exactly as it was.
source "$(dirname "$0")/harness.bash"
use_sample_board
need python3

# Runs zonefix in the board directory on a 70x20 pseudo-terminal with `--report $1`; the
# refusal goes to $scratch/err.txt and the exit status to $status.
run_small_terminal() {
  status=0
  (cd "$board/WC30" && env -u NO_COLOR TERM=xterm ZONEFIX_DRIVE_C="$board" PATH=/usr/bin:/bin \
    python3 - "$zonefix" "$1" 2>"$scratch/err.txt" <<'PY') || status=$?
import fcntl, os, pty, struct, sys, termios
pid, master = pty.fork()
if pid == 0:
    # The size is set before zonefix starts, so that it cannot see the new terminal's 0x0.
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 20, 70, 0, 0))
    os.execv(sys.argv[1], [sys.argv[1], "--report", sys.argv[2]])
os.write(master, b"Yx")
seen = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
sys.stderr.write(seen.decode("utf-8", "replace"))
_, code = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(code))
PY
}

report="$scratch/report.csv"
run_small_terminal "$report"
[[ $status -eq 1 ]] || fail "small terminal: exit status $status, expected 1"
grep -qF "zonefix: the terminal is 70 columns by 20 rows" "$scratch/err.txt" ||
  fail "small terminal: no refusal: $(cat "$scratch/err.txt")"
[[ ! -e $report && ! -L $report ]] || fail "small terminal: the report file was left behind"
cmp -s "$users" "$original" || fail "small terminal: ALLUSERS.DAT changed"

printf 'an earlier report\r\n' >"$report"
cp -p "$report" "$scratch/kept.csv"
run_small_terminal "$report"
[[ $status -eq 1 ]] || fail "existing report: exit status $status, expected 1"
grep -qF "zonefix: report file '$report' already exists" "$scratch/err.txt" ||
  fail "existing report: no refusal: $(cat "$scratch/err.txt")"
cmp -s "$report" "$scratch/kept.csv" || fail "existing report: the file changed"
[[ $(stat -c %y "$report") == $(stat -c %y "$scratch/kept.csv") ]] ||
  fail "existing report: the file was touched"
cmp -s "$users" "$original" || fail "existing report: ALLUSERS.DAT changed"
echo "headless report refusal: ok"
