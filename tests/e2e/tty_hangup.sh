#!/usr/bin/env bash
# The terminal goes away mid-run: screens and keys on a pseudo-terminal that is not the
# process's controlling terminal (as `script`, a login manager or a multiplexer's pane hands
# over), standard error to a log file. The terminal's side is closed once the run has
# started; the run still rewrites every record, ends with the update's own status (0, or 129
# should a hang-up reach it), and its summary lands on standard error beside the write error.
source "$(dirname "$0")/harness.bash"
trap 'rm -rf "$scratch"' EXIT

python3 "$source_dir/bench/make_board.py" "$work/board" --records 20000 --length 1024 >/dev/null
cp -R "$work/board" "$work/reference"
# The file as a run that goes well leaves it.
(cd "$work/reference" && printf 'Yx' | ZONEFIX_DRIVE_C="$work/reference" "$zonefix" --no-backup \
  >/dev/null 2>"$work/reference.err") || fail "reference run: $(cat "$work/reference.err")"

status=0
python3 - "$zonefix" "$work/board" "$work/hangup.err" <<'PY' || status=$?
import os, pty, select, subprocess, sys, time, fcntl, termios

zonefix, board, log = sys.argv[1:4]
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, b"\x19\x00\x50\x00\x00\x00\x00\x00")
env = {"PATH": "/usr/bin:/bin", "ZONEFIX_DRIVE_C": board, "TERM": "xterm"}
env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
with open(log, "wb") as errors:
    # No new session and no TIOCSCTTY: the pty is not the controlling terminal, so its going
    # away sends no SIGHUP.
    process = subprocess.Popen([zonefix, "--no-backup"], cwd=board, env=env, stdin=slave,
                               stdout=slave, stderr=errors)
os.close(slave)
seen = b""
deadline = time.monotonic() + 60
while b"OK to proceed" not in seen:
    if time.monotonic() > deadline or process.poll() is not None:
        process.kill()
        sys.exit("never showed the prompt: %r" % seen[-200:])
    ready, _, _ = select.select([master], [], [], 0.1)
    if ready:
        seen += os.read(master, 65536)
os.write(master, b"Y")
# The working screen shows: the run has started. Then the terminal goes away.
while b"Records" not in seen[seen.find(b"OK to proceed"):]:
    if time.monotonic() > deadline or process.poll() is not None:
        break
    ready, _, _ = select.select([master], [], [], 0.1)
    if ready:
        seen += os.read(master, 65536)
running = process.poll() is None
os.close(master)
try:
    status = process.wait(120)
except subprocess.TimeoutExpired:
    process.kill()
    sys.exit("did not end after the hang-up")
if not running:
    sys.exit("the run ended before the terminal went away")
sys.exit(0 if status in (0, 129) else 100 + status)
PY
((status == 0)) || fail "hang-up: status $((status >= 100 ? status - 100 : status)) (want 0 or 129): $(cat "$work/hangup.err")"
cmp -s "$work/board/DATA/ALLUSERS.DAT" "$work/reference/DATA/ALLUSERS.DAT" ||
  fail "hang-up: the user file is not as a whole run leaves it"
grep -qxE 'zonefix: (20000 records read, [0-9]+ rewritten in C:\\DATA\\ALLUSERS.DAT|stopped by signal 1 after .*)' "$work/hangup.err" ||
  fail "hang-up: no summary on standard error: $(cat "$work/hangup.err")"
grep -q '^zonefix: write error: ' "$work/hangup.err" || fail "hang-up: the write error is not named"
echo "hang-up: $(grep -m1 'records read' "$work/hangup.err")"
finish
