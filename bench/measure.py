#!/usr/bin/env python3
"""Measures zonefix against three loops doing the same update, and prints the figures.

In one run, interleaved, on fresh copies of the same user data file:
  zonefix  headless (pipes), from the start of the process to the closing message
           "Telephone Area Codes Updated"; a key then ends the closing pause at once (the
           pause is the program's own and is measured apart, once);
  bare     bench/io_floor.cc: one pread per record, one pwrite per changed record;
  chunked  bench/chunked_floor.cc: reads of 1 MiB, one pwrite per changed record;
  python   a plain Python loop with one os.pread per record and one os.pwrite per change.
Like zonefix, which flushes the user file to disk before its closing message, each loop
flushes the file (fsync) before it ends, so that all four do the same work.
Each figure is the median of the runs. Every run must leave the same file as the others.
The main comparison is made twice: on the disk, where the flush writes the changed pages out,
and on a memory file system (/dev/shm) where the flush costs nothing, so that the figures show
the work of the programs apart from the device's. The Python loop's time over the chunked
loop's is the most any program making these same system calls can be faster than Python.
What the verified backup costs is measured the same way, side by side on the 64 MiB board and
on one of 2 GiB (65,535 records of 32,767 bytes): zonefix with its backup against `cp` of the
file, `sync` of the copy and the bare loop.
The same 64 MiB board inside a FAT32 disk image (made by mkfs.fat, filled by mcopy) against
the board on a directory drive: zonefix on each, interleaved, goal within 1.5 times.
Then: bytes written to an 80x25 pseudo-terminal; peak resident memory by /usr/bin/time -f %M;
zonefix's instructions per record under callgrind (the difference between 1,000 and 10,000
records, so that start-up and the screens around the update cancel out).
"""

import argparse
import fcntl
import mmap
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLOSING = b"Updated"  # the closing message's last word, which arrives whole
PROMPT = b"OK to proceed"

# Where make_board.py puts the phones: the offset of each length byte, 14 text bytes after.
VOICE_AT, DATA_AT, PHONE_AREA = 76, 92, 14
STAYING_PHONE = b"213-555-0101"
MOVING_PHONE = b"714-242-0101"  # 242 is a moved exchange

# A plain Python version of the update, run as its own process: argv[1] the user data file,
# argv[2] the list of moved exchanges.
PYTHON_LOOP = r"""
import os, sys
moved = set(int(x) for x in open(sys.argv[2]).read().split())
fd = os.open(sys.argv[1], os.O_RDWR)
length = int.from_bytes(os.pread(fd, 16, 0)[12:14], "little")
def move(record, at):
    n = record[at]
    if n > 14:
        return False
    text = bytes(record[at + 1:at + 1 + n]).ljust(14)
    if text[:3] != b"714" or not text[4:7].isdigit() or int(text[4:7]) not in moved:
        return False
    record[at + 1:at + 4] = b"909"
    return True
for number in range(1, 65536):
    record = bytearray(os.pread(fd, length, number * length))
    if len(record) < length:
        break
    if record[0:4] != b"\0\0\0\0" or record[4] == 0:
        continue
    voice = move(record, 76)
    data = move(record, 92)
    if voice or data:
        os.pwrite(fd, record, number * length)
os.fsync(fd)
os.close(fd)
"""


def board_env(board: str, extra=None) -> dict:
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
    env["ZONEFIX_DRIVE_C"] = board
    env.update(extra or {})
    return env


def user_file(board: str) -> str:
    return os.path.join(board, "DATA", "ALLUSERS.DAT")


def set_moving(path: str, length: int, moving: str) -> None:
    """Makes no record move ("none") or every record move ("all") by rewriting its phones."""
    with open(path, "r+b") as f, mmap.mmap(f.fileno(), 0) as data:
        voice = MOVING_PHONE if moving == "all" else STAYING_PHONE
        for start in range(length, len(data) - length + 1, length):
            for at, phone in ((VOICE_AT, voice), (DATA_AT, STAYING_PHONE)):
                data[start + at] = len(phone)
                data[start + at + 1:start + at + 1 + PHONE_AREA] = phone.ljust(PHONE_AREA)


def master_board(cache: str, records: int, length: int, moving: str) -> str:
    """A board made once by make_board.py (half of the records moving), then kept."""
    board = os.path.join(cache, f"{records}x{length}-{moving}")
    if not os.path.exists(user_file(board)):
        shutil.rmtree(board, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_board.py"), board,
                        "--records", str(records), "--length", str(length)], check=True)
        if moving != "half":
            set_moving(user_file(board), length, moving)
    return board


def fresh_copy(master: str, work: str) -> str:
    """A working copy of a board, written out to the disk so that no side's writes wait for
    the copy's own; returns its directory."""
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(master, work)
    os.sync()
    return work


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
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return
        if not chunk:
            return
        seen += chunk


# zonefix makes no backup here: the loops it is measured against make none either. What the
# backup adds to a run is measured apart, by scripts/bench-backup-run.
ZONEFIX_ARGS = ["--no-backup"]


def run_zonefix(zonefix: str, board: str, wait_pause: bool = False, arguments=None):
    """zonefix headless (with ZONEFIX_ARGS unless `arguments` are given) on `board`, a
    directory or a disk image ("*.img", started with --board-dir C:\\); returns (seconds to
    the closing message, seconds to its end)."""
    start = time.perf_counter()
    arguments = ZONEFIX_ARGS if arguments is None else arguments
    place = board
    if board.endswith(".img"):
        arguments = [*arguments, "--board-dir", "C:\\"]
        place = os.path.dirname(board)
    proc = subprocess.Popen([zonefix, *arguments], cwd=place, env=board_env(board), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    proc.stdin.write(b"Y")
    proc.stdin.flush()
    seen = bytearray()
    found = read_until(proc.stdout.fileno(), CLOSING, seen, start + 300)
    closing = time.perf_counter() - start
    try:
        if not wait_pause:
            proc.stdin.write(b"x")
        proc.stdin.close()
    except BrokenPipeError:
        pass
    drain(proc.stdout.fileno(), seen)
    status = proc.wait()
    ended = time.perf_counter() - start
    if not found or status != 0:
        sys.exit(f"zonefix never showed the closing message or failed (exit {status})")
    return closing, ended


def image_board(cache: str, master: str) -> str:
    """The board `master` inside a FAT32 disk image with room to spare, made once."""
    image = os.path.join(cache, os.path.basename(master) + ".img")
    if not os.path.exists(image):
        size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(master) for f in fs)
        part = image + ".part"
        subprocess.run(["truncate", "-s", str(size + (64 << 20)), part], check=True)
        subprocess.run(["mkfs.fat", "-F", "32", "-n", "BENCH", part], check=True,
                       stdout=subprocess.DEVNULL)
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        subprocess.run(["mmd", "-i", part, "::/DATA"], check=True, env=env)
        subprocess.run(["mcopy", "-i", part, os.path.join(master, "RODEDEZU.DAT"), "::/"],
                       check=True, env=env)
        subprocess.run(["mcopy", "-i", part, user_file(master), "::/DATA/"], check=True, env=env)
        os.rename(part, image)
    return image


def image_user_file(image: str) -> bytes:
    """ALLUSERS.DAT as mcopy reads it out of `image`."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["mcopy", "-i", image, "::/DATA/ALLUSERS.DAT", out], check=True,
                       env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
        with open(os.path.join(out, "ALLUSERS.DAT"), "rb") as f:
            return f.read()


def compare_image(args, cache: str, work: str, runs: int):
    """Median seconds of zonefix on the 64 MiB board on a directory drive and inside a disk
    image, interleaved; every run must leave the same user file."""
    master = master_board(cache, 65535, 1024, "half")
    image = image_board(cache, master)
    copy = os.path.join(cache, "work.img")
    times = {"directory": [], "image": []}
    reference = None
    for run in range(runs):
        for name in (["directory", "image"] if run % 2 == 0 else ["image", "directory"]):
            if name == "directory":
                board = fresh_copy(master, work)
                times[name].append(run_zonefix(args.zonefix, board)[0])
                with open(user_file(board), "rb") as f:
                    result = f.read()
            else:
                shutil.copyfile(image, copy)
                os.sync()
                times[name].append(run_zonefix(args.zonefix, copy)[0])
                result = image_user_file(copy)
            if reference is None:
                reference = result
            elif result != reference:
                sys.exit(f"zonefix left a different file on the {name} drive")
    os.remove(copy)
    return {name: statistics.median(t) for name, t in times.items()}, times


def run_timed(command: list) -> float:
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def run_in_pty(zonefix: str, board: str) -> int:
    """zonefix on an 80x25 pseudo-terminal; returns the bytes it wrote there."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    proc = subprocess.Popen([zonefix, *ZONEFIX_ARGS], cwd=board, env=board_env(board, {"TERM": "xterm"}),
                            stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
    os.close(slave)
    seen = bytearray()
    limit = time.perf_counter() + 300
    if not read_until(master, PROMPT, seen, limit):
        sys.exit("zonefix never showed the prompt on the pseudo-terminal")
    os.write(master, b"Y")
    if read_until(master, CLOSING, seen, limit):
        os.write(master, b"x")
    drain(master, seen)
    proc.wait()
    os.close(master)
    return len(seen)


def peak_kib(zonefix: str, board: str) -> int:
    """zonefix's peak resident memory as /usr/bin/time -f %M reports it, in KiB."""
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, zonefix, *ZONEFIX_ARGS], cwd=board,
                       env=board_env(board), input=b"Yx", stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return int(out.read().split()[-1])


def callgrind_by_object(path: str) -> dict:
    """Self instructions per object file of a callgrind output."""
    names, totals = {}, {}
    current = None
    skip_next = False
    with open(path) as f:
        for line in f:
            if line.startswith(("ob=", "cob=")):
                # An object is named where it is first met, as the caller's or a callee's.
                ref, _, name = line.partition("=")[2].strip().partition(" ")
                if name:
                    names[ref] = name
                if line.startswith("ob="):
                    current = ref
            elif line.startswith("calls="):
                skip_next = True  # the next cost line is the call's inclusive cost
            elif line[:1].isdigit() or line[:1] in "+-*":
                if skip_next:
                    skip_next = False
                    continue
                parts = line.split()
                if len(parts) >= 2 and current is not None:
                    totals[current] = totals.get(current, 0) + int(parts[1])
    return {names.get(ref, ref): total for ref, total in totals.items()}


def instructions(zonefix: str, board: str, work: str):
    """(zonefix's own instructions, all instructions) of one headless run under callgrind."""
    out = os.path.join(work, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", zonefix,
                    *ZONEFIX_ARGS],
                   cwd=board, env=board_env(board), input=b"Yx", stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    totals = callgrind_by_object(out)
    own = sum(v for k, v in totals.items() if os.path.realpath(k) == os.path.realpath(zonefix))
    return own, sum(totals.values())


def by_hand(floor: str, board: str, moved: str) -> float:
    """Seconds of a backup by hand and the bare loop: cp of the user file, sync of the copy
    (and its directory), then the bare loop."""
    users = user_file(board)
    copy = users + ".bak"
    start = time.perf_counter()
    subprocess.run(["cp", users, copy], check=True)
    subprocess.run(["sync", copy, os.path.dirname(copy)], check=True)
    subprocess.run([floor, users, moved], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def compare(args, cache: str, work: str, records: int, length: int, moving: str, runs: int,
            backup: bool = False):
    """Median seconds of the four sides on one board, interleaved run by run; with `backup`,
    of zonefix with its backup against the backup by hand and the bare loop."""
    master = master_board(cache, records, length, moving)
    moved = os.path.join(master, "moved_exchanges.txt")
    sides = {
        "zonefix": lambda b: run_zonefix(args.zonefix, b)[0],
        "bare": lambda b: run_timed([args.floor, user_file(b), moved]),
        "chunked": lambda b: run_timed([args.chunked, user_file(b), moved]),
        "python": lambda b: run_timed([sys.executable, "-c", PYTHON_LOOP, user_file(b), moved]),
    }
    if backup:
        sides = {
            "zonefix": lambda b: run_zonefix(args.zonefix, b, arguments=[])[0],
            "by hand": lambda b: by_hand(args.floor, b, moved),
        }
    times = {name: [] for name in sides}
    reference = None
    for run in range(runs):
        order = list(sides)
        order = order[run % len(order):] + order[:run % len(order)]
        for name in order:
            board = fresh_copy(master, work)
            times[name].append(sides[name](board))
            with open(user_file(board), "rb") as f:
                result = f.read()
            if reference is None:
                reference = result
            elif result != reference:
                sys.exit(f"{name} left a different file on {records}x{length} ({moving})")
    return {name: statistics.median(t) for name, t in times.items()}, times


def ratio_line(label: str, medians: dict) -> str:
    z = medians["zonefix"]
    return (f"{label:<31} zonefix {z * 1000:7.1f} ms | /bare {z / medians['bare']:5.2f} "
            f"| /chunked {z / medians['chunked']:5.2f} | python/zonefix "
            f"{medians['python'] / z:5.1f}")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--zonefix", required=True)
    parser.add_argument("--floor", required=True, help="the bare per-record loop")
    parser.add_argument("--chunked", required=True, help="the 1 MiB chunked loop")
    parser.add_argument("--cache", required=True, help="where the boards are kept")
    parser.add_argument("--runs", type=int, default=7, help="runs of the main comparison")
    parser.add_argument("--side-runs", type=int, default=3, help="runs of each other board")
    parser.add_argument("--memory", default="/dev/shm",
                        help="a memory file system for the second main comparison")
    parser.add_argument("--backup-runs", type=int, default=5,
                        help="runs of each board of the backup comparison")
    parser.add_argument("--backup-only", action="store_true",
                        help="only the comparison of the backup")
    parser.add_argument("--image-only", action="store_true",
                        help="only the comparison of a directory drive and a disk image")
    args = parser.parse_args()
    args.zonefix = os.path.realpath(args.zonefix)
    args.cache = os.path.abspath(args.cache)
    os.makedirs(args.cache, exist_ok=True)
    work = os.path.join(args.cache, "work")

    image_medians, image_times = compare_image(args, args.cache, work, args.backup_runs)
    image_ratio = image_medians["image"] / image_medians["directory"]
    image_lines = [
        f"zonefix {'on a directory drive' if name == 'directory' else 'inside a disk image'}, "
        f"65,535 x 1 KiB (64 MiB), median of {len(t)}: "
        f"{image_medians[name] * 1000:7.1f} ms  [{' '.join(f'{x * 1000:.1f}' for x in t)}]"
        for name, t in image_times.items()]
    image_lines.append(f"zonefix inside a disk image / on a directory drive, 64 MiB: "
                       f"{image_ratio:.2f} (goal <= 1.5) {'ok' if image_ratio <= 1.5 else 'MISSED'}")
    if args.image_only:
        print("\n".join(image_lines))
        return 0

    backup_lines = []
    backup_ratios = []
    for records, length, size in ((65535, 1024, "64 MiB"), (65535, 32767, "2 GiB")):
        medians, all_times = compare(args, args.cache, work, records, length, "half",
                                     args.backup_runs, backup=True)
        ratio = medians["zonefix"] / medians["by hand"]
        backup_ratios.append((size, ratio))
        for name, t in all_times.items():
            backup_lines.append(
                f"{name:<8} with a backup, {records:,} x {length:,} B ({size}), median of "
                f"{len(t)}: {medians[name] * 1000:7.1f} ms  [{' '.join(f'{x * 1000:.1f}' for x in t)}]")
    shutil.rmtree(work, ignore_errors=True)
    backup_verdicts = [f"zonefix with its backup / cp + sync + bare loop, {size}: {ratio:.2f} "
                       f"(goal <= 1.0) {'ok' if ratio <= 1.0 else 'MISSED'}"
                       for size, ratio in backup_ratios]
    if args.backup_only:
        print("\n".join(backup_lines + backup_verdicts))
        return 0

    main_medians, main_times = compare(args, args.cache, work, 65535, 1024, "half", args.runs)
    results = [("disk", main_medians, main_times)]
    memory_medians = None
    if os.path.isdir(args.memory):
        memory_work = tempfile.mkdtemp(prefix="zonefix-bench-", dir=args.memory)
        try:
            memory_medians, memory_times = compare(args, args.cache, memory_work, 65535, 1024,
                                                   "half", args.runs)
        finally:
            shutil.rmtree(memory_work, ignore_errors=True)
        results.append(("memory", memory_medians, memory_times))
    for where, medians, all_times in results:
        for name, t in all_times.items():
            print(f"{name:<8} 65,535 x 1 KiB, half moving, on {where:<6}, median of {len(t)}: "
                  f"{medians[name] * 1000:7.1f} ms  [{' '.join(f'{x * 1000:.1f}' for x in t)}]")

    lines = []
    for records, length, moving in ((1000, 1024, "half"), (10000, 1024, "half"),
                                    (65535, 107, "half"), (65535, 4096, "half"),
                                    (8192, 32767, "half"), (65535, 1024, "none"),
                                    (65535, 1024, "all")):
        medians, _ = compare(args, args.cache, work, records, length, moving, args.side_runs)
        lines.append(ratio_line(f"{records:,} x {length:,} B, {moving}", medians))

    large = master_board(args.cache, 65535, 1024, "half")
    closing, ended = run_zonefix(args.zonefix, fresh_copy(large, work), wait_pause=True)
    pty_bytes = run_in_pty(args.zonefix, fresh_copy(large, work))
    small_pty = run_in_pty(args.zonefix, fresh_copy(master_board(args.cache, 1000, 1024, "half"),
                                                    work))
    peaks = {}
    for records, length in ((1000, 1024), (65535, 1024), (65535, 107), (8192, 32767)):
        board = fresh_copy(master_board(args.cache, records, length, "half"), work)
        peaks[(records, length)] = peak_kib(args.zonefix, board)
    own_small, all_small = instructions(
        args.zonefix, fresh_copy(master_board(args.cache, 1000, 1024, "half"), work), args.cache)
    own_large, all_large = instructions(
        args.zonefix, fresh_copy(master_board(args.cache, 10000, 1024, "half"), work), args.cache)
    shutil.rmtree(work, ignore_errors=True)

    own_per_record = (own_large - own_small) / 9000
    all_per_record = (all_large - all_small) / 9000
    print(f"closing pause, waited out once: {ended - closing:.2f} s after the closing message")
    print(f"bytes to an 80x25 pseudo-terminal: {pty_bytes} (1,000 records: {small_pty})")
    print("peak resident memory (KiB): " +
          ", ".join(f"{r:,} x {n:,} B {kib}" for (r, n), kib in peaks.items()))
    print(f"instructions per record under callgrind: zonefix's own code {own_per_record:.0f}, "
          f"with the libraries {all_per_record:.0f}")
    for line in lines + backup_lines + image_lines[:-1]:
        print(line)
    z = main_medians["zonefix"]
    bare = z / main_medians["bare"]
    chunked = z / main_medians["chunked"]
    python = main_medians["python"] / z
    peak_mib = max(peaks.values()) / 1024
    flat = max(peaks.values()) - min(peaks.values())
    verdict = lambda ok: "ok" if ok else "MISSED"  # noqa: E731
    print(ratio_line("65,535 x 1,024 B, half", main_medians))
    if memory_medians:
        print(ratio_line("65,535 x 1,024 B, half, memory", memory_medians))
        print(f"Python loop / chunked loop, the most these system calls allow: "
              f"{main_medians['python'] / main_medians['chunked']:.1f} on disk, "
              f"{memory_medians['python'] / memory_medians['chunked']:.1f} in memory")
    print(f"zonefix / bare per-record loop: {bare:.2f} (goal <= 0.8) {verdict(bare <= 0.8)}")
    print(f"zonefix / 1 MiB chunked loop:   {chunked:.2f} (goal <= 1.3) {verdict(chunked <= 1.3)}")
    print(f"Python loop / zonefix:          {python:.1f} (goal >= 8) {verdict(python >= 8)}")
    if memory_medians:
        mz = memory_medians["zonefix"]
        print(f"  in memory: zonefix / bare {mz / memory_medians['bare']:.2f}, / chunked "
              f"{mz / memory_medians['chunked']:.2f}, Python / zonefix "
              f"{memory_medians['python'] / mz:.1f}")
    print(f"zonefix's own instructions per record: {own_per_record:.0f} (goal <= 400) "
          f"{verdict(own_per_record <= 400)}")
    print(f"bytes to the terminal: {pty_bytes} (goal <= 3000) {verdict(pty_bytes <= 3000)}")
    print(f"peak RSS: {peak_mib:.2f} MiB, spread {flat} KiB (goal < 4 MiB, flat) "
          f"{verdict(peak_mib < 4)}")
    for line in backup_verdicts:
        print(line)
    print(image_lines[-1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
