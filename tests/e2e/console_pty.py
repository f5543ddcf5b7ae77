#!/usr/bin/env python3
"""Whole-program checks of signals and terminal modes, each run of zonefix on a pseudo-terminal
of its own (no terminal multiplexer).

  console_pty.py ZONEFIX BOARD WORK CHECK   runs one check; BOARD is a drive C holding
                                            WC30/RODEDEZU.DAT; WORK a scratch directory.

  console_pty.py ZONEFIX BOARD WORK slowlink EXPECTED [TRIES]
  console_pty.py ZONEFIX BOARD WORK drain EXPECTED [TRIES]

Checks: signals (every ending signal at the prompt), pipe (`zonefix | head -n 1`), stall (a
stop while the terminal takes no output), suspend (Ctrl+Z, then fg), storm (the closing
pause under a signal every 40 microseconds), slowlink (the records are written while the
terminal takes no output at all), drain (a measurement, not a test: a terminal whose queue is
full drains at 2 KB/s; prints how long after Y the user file was done). Exits 0 when the
check holds, 1 with a message otherwise.
"""

import fcntl
import os
import pty
import select
import signal
import shutil
import subprocess
import sys
import termios
import time

PROMPT = b"OK to proceed [Y/n]:"
# The sequence that shows the cursor, the last of a frame that waits for a key.
CURSOR_SHOWN = b"\x1b[?25h"
# Limits on waits that bound a hang are stretched by the build's factor (the sanitizer's is
# slower); the limits that are the program's promises are not.
TIME_FACTOR = float(os.environ.get("ZONEFIX_TIME_FACTOR", "1"))


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


class Terminal:
    """A pseudo-terminal of 80 x 25 with zonefix (or a shell) as its session's program."""

    def __init__(self, argv, cwd, env):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, b"\x19\x00\x50\x00\x00\x00\x00\x00")
        self.slave = os.open(os.ttyname(slave), os.O_RDWR | os.O_NOCTTY)
        self.seen = b""

        def session():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave,
                                        stderr=slave, preexec_fn=session,
                                        restore_signals=True)
        os.close(slave)

    def read_for(self, seconds):
        """Reads what the program writes for up to `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], max(0, end - time.monotonic()))
            if not ready:
                break
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            self.seen += chunk

    def wait_for(self, text, seconds=20, after=0):
        """Reads until `text` shows after offset `after` of all output."""
        end = time.monotonic() + seconds * TIME_FACTOR
        while text not in self.seen[after:]:
            if time.monotonic() > end:
                fail("never showed %r; last output %r" % (text, self.seen[-300:]))
            self.read_for(0.1)

    def wait_for_prompt(self):
        """Reads until the prompt's whole frame is out: its text, then the cursor shown at it,
        which ends the frame. A terminal stopped before that would hold the frame's rest, and
        the program at the prompt with it."""
        self.wait_for(PROMPT)
        self.wait_for(CURSOR_SHOWN, after=self.seen.rfind(PROMPT))

    def type(self, keys):
        os.write(self.master, keys)

    def end(self, seconds):
        """Waits up to `seconds` (times the factor) for the program to end, reading its output;
        its status."""
        end = time.monotonic() + seconds * TIME_FACTOR
        while self.process.poll() is None:
            if time.monotonic() > end:
                self.process.kill()
                self.process.wait()
                fail("did not end within %.1f s" % seconds)
            self.read_for(0.05)
        self.read_for(0.1)
        return self.process.returncode

    def expect_restored(self, label):
        """The terminal is back in line mode with echo and the cursor shown last."""
        mode = termios.tcgetattr(self.slave)
        if not mode[3] & termios.ICANON or not mode[3] & termios.ECHO:
            fail(label + ": terminal left without line mode or echo")
        if not mode[0] & termios.ICRNL:
            fail(label + ": terminal left without icrnl")
        if self.seen.rfind(b"\x1b[?25l") > self.seen.rfind(b"\x1b[?25h"):
            fail(label + ": cursor left hidden")


def environment(board, term="xterm"):
    env = {"PATH": "/usr/bin:/bin", "ZONEFIX_DRIVE_C": board, "TERM": term}
    return env


def fresh_board(board, work, name):
    copy = os.path.join(work, name)
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(board, copy)
    return copy


def check_signals(zonefix, board, work):
    # Asked to stop: an orderly end with 128 + N. Faults and quits: the terminal rescued,
    # then the signal ends the process.
    orderly = ["TERM", "HUP", "USR1", "USR2", "ALRM", "XCPU", "VTALRM", "PROF"]
    fatal = ["QUIT", "SYS", "TRAP"]
    for name in orderly + fatal:
        number = getattr(signal, "SIG" + name)
        copy = fresh_board(board, work, "sig")
        terminal = Terminal([zonefix], os.path.join(copy, "WC30"), environment(copy))
        terminal.wait_for(PROMPT)
        terminal.process.send_signal(number)
        status = terminal.end(5)
        want = 128 + number if name in orderly else -number
        if status != want:
            fail("SIG%s: status %s, want %s" % (name, status, want))
        terminal.expect_restored("SIG" + name)
        print("SIG%s: status %s, terminal restored" % (name, status))


def check_pipe(zonefix, board, work, expected):
    # `zonefix | head -n 1`: the screen's reader goes away; the run still ends its work.
    copy = fresh_board(board, work, "pipe")
    master, slave = pty.openpty()
    reader, writer = os.pipe()
    process = subprocess.Popen([zonefix], cwd=os.path.join(copy, "WC30"),
                               env=environment(copy), stdin=slave, stdout=writer,
                               stderr=subprocess.DEVNULL, restore_signals=True)
    os.close(writer)
    with os.fdopen(reader, "rb") as screen:
        screen.readline()
    time.sleep(0.3)
    os.write(master, b"Y")
    try:
        status = process.wait(20 * TIME_FACTOR)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("pipe: did not end")
    if status != 0:
        fail("pipe: status %s, want 0 (the update ran to its end)" % status)
    mode = termios.tcgetattr(slave)
    if not mode[3] & termios.ICANON or not mode[3] & termios.ECHO:
        fail("pipe: terminal left raw")
    with open(os.path.join(copy, "WC30", "DATA", "ALLUSERS.DAT"), "rb") as done, \
            open(expected, "rb") as want:
        if done.read() != want.read():
            fail("pipe: the user file differs from the expected result")
    # Output that fails before the console is up is a failure too, not death by SIGPIPE.
    reader, writer = os.pipe()
    os.close(reader)
    status = subprocess.run([zonefix, "--version"], stdout=writer, restore_signals=True).returncode
    os.close(writer)
    if status != 1:
        fail("pipe: --version to a closed pipe gave status %s, want 1" % status)
    print("pipe: status 0, user file updated, terminal restored; --version to a closed pipe 1")


def check_stall(zonefix, board, work):
    # The terminal stops taking output (as after XOFF); SIGTERM still ends the run at once.
    copy = fresh_board(board, work, "stall")
    terminal = Terminal([zonefix], os.path.join(copy, "WC30"), environment(copy))
    terminal.wait_for_prompt()
    termios.tcflow(terminal.slave, termios.TCOOFF)
    terminal.type(b"Y")
    time.sleep(0.5)  # the working screen is now waiting to be written
    start = time.monotonic()
    terminal.process.send_signal(signal.SIGTERM)
    try:
        status = terminal.process.wait(3)
    except subprocess.TimeoutExpired:
        termios.tcflow(terminal.slave, termios.TCOON)
        terminal.process.kill()
        fail("stall: SIGTERM did not end the run while the terminal took no output")
    took = time.monotonic() - start
    termios.tcflow(terminal.slave, termios.TCOON)
    if status != 128 + signal.SIGTERM:
        fail("stall: status %s, want %s" % (status, 128 + signal.SIGTERM))
    if took > 1.0:
        fail("stall: the stop took %.2f s" % took)
    mode = termios.tcgetattr(terminal.slave)
    if not mode[3] & termios.ICANON or not mode[3] & termios.ECHO:
        fail("stall: terminal left raw")
    print("stall: ended %.2f s after SIGTERM, status %s, terminal restored" % (took, status))


def check_suspend(zonefix, board, work):
    # Ctrl+Z at the prompt gives the shell a terminal in line mode; fg brings raw mode and
    # the whole screen back, and one key answers the prompt again.
    copy = fresh_board(board, work, "suspend")
    stopped = os.path.join(work, "stty-stopped")
    env = environment(copy)
    env.update({"HOME": work, "PS1": "$ ", "ZF": zonefix, "STTY": stopped})
    # An interactive shell, as an operator has; the markers are split in the typed lines so
    # that only the shell's output shows them whole.
    terminal = Terminal(["bash", "--norc", "--noprofile", "-i"], os.path.join(copy, "WC30"),
                        env)
    terminal.type(b'"$ZF"; s=$?; stty -a > "$STTY"; echo STOP""PED-$s\n')
    terminal.wait_for(PROMPT)
    terminal.type(b"\x1a")
    terminal.wait_for(b"STOPPED-148")
    with open(stopped) as mode:
        words = mode.read().split()
    if "-icanon" in words or "-echo" in words or "icanon" not in words:
        fail("suspend: the stopped program left the terminal raw")
    terminal.read_for(0.3)
    terminal.type(b'fg; echo END""ED-$?\n')
    resumed_at = len(terminal.seen)
    # The whole screen comes back: cleared and drawn from the title down.
    terminal.wait_for(b"\x1b[2J", after=resumed_at)
    terminal.wait_for(PROMPT, after=resumed_at)
    terminal.wait_for(b"zonefix", after=resumed_at)
    time.sleep(0.2)
    terminal.type(b"n")  # no Enter: raw mode is back
    terminal.wait_for(b"ENDED-1", seconds=10, after=resumed_at)
    terminal.type(b"exit\n")
    terminal.end(5)
    print("suspend: line mode while stopped, whole screen and raw mode back on fg")


def check_storm(zonefix, board, work):
    # The closing pause of 3 s ends on time under a signal every 40 microseconds.
    copy = fresh_board(board, work, "storm")
    env = environment(copy)
    # The leak check of a sanitizer build stops the process's threads by ptrace at exit,
    # which the storm keeps from ever finishing; the pause is what is measured here.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    process = subprocess.Popen([zonefix], cwd=os.path.join(copy, "WC30"),
                               env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               restore_signals=True)
    process.stdin.write(b"Y")
    process.stdin.close()
    output = b""
    while b"Telephone Area Codes Updated" not in output:
        chunk = process.stdout.read1(65536)
        if not chunk:
            fail("storm: the run ended before the closing pause")
        output += chunk
    start = time.monotonic()
    while process.poll() is None and time.monotonic() - start < 15:
        process.send_signal(signal.SIGCONT)
        time.sleep(0.00004)
    took = time.monotonic() - start
    if process.poll() is None:
        process.kill()
        fail("storm: the closing pause did not end under the signals")
    process.stdout.read()
    if process.returncode != 0:
        fail("storm: status %s" % process.returncode)
    if took > 6:
        fail("storm: the 3-second pause took %.1f s" % took)
    print("storm: the closing pause took %.1f s" % took)


def user_file_path(copy):
    return os.path.join(copy, "WC30", "DATA", "ALLUSERS.DAT")


def user_file_done(copy, expected, untouched):
    # The file is opened only once its time stamp has moved from `untouched` (taken before Y),
    # that is after the run's first write: before it, the run looks for other programs that
    # have the file open, and would find this check among them.
    if os.stat(user_file_path(copy)).st_mtime_ns == untouched:
        return False
    with open(user_file_path(copy), "rb") as done:
        return done.read() == expected


def check_slowlink(zonefix, board, work, expected_path, tries):
    # After Y the terminal takes no output at all (as after XOFF, or a link that has stopped
    # moving): the records are still all written, and once the terminal takes output again
    # the run ends as usual. Nothing here depends on speed: a run that waited for the
    # terminal would never write the records, and the time limit only bounds that hang.
    with open(expected_path, "rb") as want:
        expected = want.read()
    for attempt in range(1, tries + 1):
        copy = fresh_board(board, work, "slowlink")
        terminal = Terminal([zonefix], os.path.join(copy, "WC30"), environment(copy))
        terminal.wait_for_prompt()
        termios.tcflow(terminal.slave, termios.TCOOFF)
        untouched = os.stat(user_file_path(copy)).st_mtime_ns
        terminal.type(b"Y")
        end = time.monotonic() + 60
        while not user_file_done(copy, expected, untouched):
            ended = terminal.process.poll()
            if time.monotonic() > end or ended is not None:
                termios.tcflow(terminal.slave, termios.TCOON)
                terminal.process.kill()
                fail("slowlink try %d: the records were not written while the terminal "
                     "took no output%s" % (attempt, "" if ended is None else
                                           " (it ended with status %d)" % ended))
            time.sleep(0.02)
        termios.tcflow(terminal.slave, termios.TCOON)
        status = terminal.end(30)
        if status != 0:
            fail("slowlink try %d: status %s, want 0" % (attempt, status))
        if not user_file_done(copy, expected, None):
            fail("slowlink try %d: the user file differs at the end" % attempt)
        terminal.expect_restored("slowlink")
    print("slowlink: %d tries, every user file written while the terminal took nothing" % tries)


def measure_drain(zonefix, board, work, expected_path, tries):
    # A terminal whose output queue is full and drains at 2 KB/s: how long after Y the user
    # file is done, in each try. Prints the times; fails only a try that never finishes.
    with open(expected_path, "rb") as want:
        expected = want.read()
    times = []
    for attempt in range(1, tries + 1):
        copy = fresh_board(board, work, "drain")
        terminal = Terminal([zonefix], os.path.join(copy, "WC30"), environment(copy))
        terminal.wait_for_prompt()
        terminal.read_for(0.2)
        # Fill the queue from the terminal's side, as earlier output would have.
        filler = os.open(os.ttyname(terminal.slave), os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            while True:
                os.write(filler, b"." * 1024)
        except BlockingIOError:
            pass
        os.close(filler)
        untouched = os.stat(user_file_path(copy)).st_mtime_ns
        terminal.type(b"Y")
        start = time.monotonic()
        done = None
        while terminal.process.poll() is None and time.monotonic() - start < 120:
            if done is None and user_file_done(copy, expected, untouched):
                done = time.monotonic() - start
            ready, _, _ = select.select([terminal.master], [], [], 0.1)
            if ready:
                try:
                    terminal.seen += os.read(terminal.master, 205)  # 2 KB/s in tenths
                except OSError:
                    break
        if done is None:
            terminal.process.kill()
            fail("drain try %d: the user file was not done" % attempt)
        terminal.end(30)
        times.append(done)
        print("drain try %d: user file done %.3f s after Y" % (attempt, done))
    print("drain: %d tries, slowest %.3f s" % (tries, max(times)))


def main():
    zonefix, board, work, check = sys.argv[1:5]
    if check == "signals":
        check_signals(zonefix, board, work)
    elif check == "pipe":
        check_pipe(zonefix, board, work, sys.argv[5])
    elif check == "stall":
        check_stall(zonefix, board, work)
    elif check == "suspend":
        check_suspend(zonefix, board, work)
    elif check == "storm":
        check_storm(zonefix, board, work)
    elif check in ("slowlink", "drain"):
        tries = int(sys.argv[6]) if len(sys.argv) > 6 else 1
        run = check_slowlink if check == "slowlink" else measure_drain
        run(zonefix, board, work, sys.argv[5], tries)
    else:
        fail("unknown check " + check)


if __name__ == "__main__":
    main()
