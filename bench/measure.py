#!/usr/bin/env python3
"""Measures zonefix against the bare I/O floor on a large board and prints the figures.

(a) zonefix end to end, headless: standard input and output are pipes; the time runs from
    the start of the process to the moment the closing message "Telephone Area Codes
    Updated" reaches the pipe, so the 3-second closing pause is excluded (a key is then sent
    to end the pause at once). (b) io_floor: the same reads and writes with no screen.
Runs alternate a, b, a, b, ... each on a fresh copy of the user data file.
"""

import argparse
import fcntl
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import time

# The terminal renderer sends only changed cells, so the closing message may arrive split
# where its blanks fall on blank cells; its last word arrives whole.
CLOSING = "Updated".encode()
PROMPT = "OK to proceed".encode()


def fresh_board(master: str, work: str) -> str:
    """A working copy of a board made by make_board.py; returns its directory."""
    work = os.path.abspath(work)
    if os.path.exists(work):
        shutil.rmtree(work)
    shutil.copytree(master, work)
    return work


def board_env(board: str, extra=None) -> dict:
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
    env["ZONEFIX_DRIVE_C"] = board
    env.update(extra or {})
    return env


def wait_usage(proc: subprocess.Popen):
    """Waits for the process; returns (exit status, resource usage)."""
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage


def read_until(fd: int, marker: bytes, seen: bytearray, limit: float) -> bool:
    """Reads fd into `seen` until `marker` occurs in it, the fd ends, or `limit` passes."""
    while marker not in seen:
        left = limit - time.perf_counter()
        if left <= 0:
            return False
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return False
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # a pty's master reports EIO once the child has gone
            return False
        if not chunk:
            return False
        seen += chunk
    return True


def drain(fd: int, seen: bytearray) -> None:
    """Reads fd to its end."""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return
        if not chunk:
            return
        seen += chunk


def peak_resident_kib(pid: int) -> int:
    """VmHWM of a running process, in KiB (it starts afresh at exec, unlike ru_maxrss of a
    child forked from this large process)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_zonefix_headless(zonefix: str, board: str):
    """Runs zonefix headless on a board; returns (seconds to closing message, status, peak
    resident KiB at the closing message)."""
    start = time.perf_counter()
    proc = subprocess.Popen([zonefix], cwd=board, env=board_env(board),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    proc.stdin.write(b"Y")
    proc.stdin.flush()
    seen = bytearray()
    found = read_until(proc.stdout.fileno(), CLOSING, seen, start + 120)
    elapsed = time.perf_counter() - start
    peak = peak_resident_kib(proc.pid) if found else 0
    try:
        proc.stdin.write(b"x")
        proc.stdin.close()
    except BrokenPipeError:
        pass
    drain(proc.stdout.fileno(), seen)
    status, _ = wait_usage(proc)
    if not found:
        sys.exit(f"zonefix never showed the closing message (exit {status})")
    return elapsed, status, peak


def run_floor(floor: str, board: str) -> float:
    start = time.perf_counter()
    subprocess.run([floor, os.path.join(board, "DATA", "ALLUSERS.DAT"),
                    os.path.join(board, "moved_exchanges.txt")],
                   check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def run_pause_only(zonefix: str, board: str, close_input: bool):
    """A run on a header-only board: the prompt, then the 3-second closing pause waited out."""
    proc = subprocess.Popen([zonefix], cwd=board, env=board_env(board),
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    proc.stdin.write(b"Y")
    proc.stdin.flush()
    if close_input:
        proc.stdin.close()
    start = time.perf_counter()
    status, usage = wait_usage(proc)
    wall = time.perf_counter() - start
    if not close_input:
        proc.stdin.close()
    return wall, status, usage.ru_utime + usage.ru_stime


def run_in_pty(zonefix: str, board: str):
    """Runs zonefix on an 80x25 pseudo-terminal; returns (bytes written to it, status)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    proc = subprocess.Popen([zonefix], cwd=board, env=board_env(board, {"TERM": "xterm"}),
                            stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
    os.close(slave)
    seen = bytearray()
    limit = time.perf_counter() + 120
    if not read_until(master, PROMPT, seen, limit):
        sys.exit("zonefix never showed the prompt on the pseudo-terminal")
    os.write(master, b"Y")
    if read_until(master, CLOSING, seen, limit):
        os.write(master, b"x")
    drain(master, seen)
    status, _ = wait_usage(proc)
    os.close(master)
    return len(seen), status


def verdict(ok: bool) -> str:
    return "ok" if ok else "MISSED"


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--zonefix", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--large", required=True, help="board with the large user file")
    parser.add_argument("--small", required=True, help="board with a small user file")
    parser.add_argument("--empty", required=True, help="board whose user file is a header")
    parser.add_argument("--work", required=True, help="scratch directory for fresh copies")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    work = os.path.join(args.work, "board")
    zonefix_times, floor_times, peak_kib = [], [], []
    expected = None
    for _ in range(args.runs):
        board = fresh_board(args.large, work)
        elapsed, status, peak = run_zonefix_headless(args.zonefix, board)
        if status != 0:
            sys.exit(f"zonefix ended with status {status}")
        zonefix_times.append(elapsed)
        peak_kib.append(peak)
        with open(os.path.join(board, "DATA", "ALLUSERS.DAT"), "rb") as f:
            updated = f.read()

        board = fresh_board(args.large, work)
        floor_times.append(run_floor(args.floor, board))
        with open(os.path.join(board, "DATA", "ALLUSERS.DAT"), "rb") as f:
            expected = f.read()
        if updated != expected:
            sys.exit("zonefix and the bare loop left different files")

    a = statistics.median(zonefix_times)
    b = statistics.median(floor_times)
    ratio = a / b

    _, _, small_peak = run_zonefix_headless(args.zonefix, fresh_board(args.small, work))
    large_bytes, status = run_in_pty(args.zonefix, fresh_board(args.large, work))
    if status != 0:
        sys.exit(f"zonefix on the pseudo-terminal ended with status {status}")
    small_bytes, _ = run_in_pty(args.zonefix, fresh_board(args.small, work))

    pauses = [run_pause_only(args.zonefix, fresh_board(args.empty, work), close_input)
              for close_input in (False, True)]
    shutil.rmtree(work)

    peak_mib = max(peak_kib) / 1024
    pause_cpu = max(cpu for _, _, cpu in pauses)
    print(f"zonefix headless (a), median of {args.runs}: {a:.3f} s  "
          f"[{' '.join(f'{t:.3f}' for t in zonefix_times)}]")
    print(f"bare I/O loop (b), median of {args.runs}:   {b:.3f} s  "
          f"[{' '.join(f'{t:.3f}' for t in floor_times)}]")
    print(f"ratio a/b:                          {ratio:.2f}   (target <= 1.5)  {verdict(ratio <= 1.5)}")
    print(f"peak resident memory, large file:   {peak_mib:.2f} MiB (target < 8 MiB; "
          f"small file {small_peak / 1024:.2f} MiB)  {verdict(peak_mib < 8)}")
    print(f"bytes written to an 80x25 terminal: {large_bytes} (target <= 2000000; "
          f"small file {small_bytes})  {verdict(large_bytes <= 2_000_000)}")
    print(f"CPU of a run that is mostly the 3-second pause: {pause_cpu:.3f} s "
          f"(keyboard waiting {pauses[0][2]:.3f} s over {pauses[0][0]:.2f} s, input ended "
          f"{pauses[1][2]:.3f} s over {pauses[1][0]:.2f} s; target < 0.1 s)  "
          f"{verdict(pause_cpu < 0.1)}")
    met = ratio <= 1.5 and peak_mib < 8 and large_bytes <= 2_000_000 and pause_cpu < 0.1
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
