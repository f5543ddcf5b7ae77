#!/usr/bin/env python3
"""Helpers of the whole-program terminal and process checks.

  tty_tool.py board DIR [LENGTH]   writes a board under DIR (drive C): WC30/RODEDEZU.DAT and
                                   WC30/DATA/ALLUSERS.DAT; user records come from stdin, one
                                   a line: lead|name|city|voice|data (\\xNN escapes allowed)
  tty_tool.py cell CAPTURE ROW COL prints "FG BG" of a cell of `tmux capture-pane -e -p`
                                   output, as PC colour names (default: the terminal's own)
  tty_tool.py sgr CAPTURE          prints the distinct SGR parameter lists in a capture
  tty_tool.py changed OLD NEW L    prints how many L-byte records differ between two files
  tty_tool.py split OLD NOW DONE L prints "REWRITTEN OTHER": records of NOW that differ from
                                   OLD and equal DONE, and records equal to neither
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import user_file  # noqa: E402

# ANSI colour indices 0-15 by the PC palette's name for the same colour.
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white",
              "dark grey", "light red", "light green", "yellow", "light blue",
              "light magenta", "light cyan", "bright white"]


def unescaped(text: str) -> bytes:
    """The bytes of `text` with its \\xNN escapes resolved."""
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def board(directory: str, length: int) -> None:
    data = os.path.join(directory, "WC30", "DATA")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(directory, "WC30", "RODEDEZU.DAT"), "wb") as f:
        f.write(user_file.config(b"TEST BOARD", b"C:\\WC30\\DATA\\"))
    records = [bytes(user_file.header(length))]
    for line in sys.stdin.read().splitlines():
        if not line.strip():
            continue
        lead, *texts = line.split("|")
        records.append(user_file.user_record(length, int(lead), *map(unescaped, texts), b"\xa5"))
    with open(os.path.join(data, "ALLUSERS.DAT"), "wb") as f:
        f.write(b"".join(records))


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_capture(path: str):
    """Rows of (character, foreground, background) as tmux's capture-pane -e gives them."""
    rows = []
    fg = bg = None
    bold = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f.read().split("\n"):
            cells = []
            pos = 0
            while pos < len(line):
                match = SGR.match(line, pos)
                if match:
                    params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
                    i = 0
                    while i < len(params):
                        p = params[i]
                        if p == 0:
                            fg = bg = None
                            bold = False
                        elif p == 1:
                            bold = True
                        elif p == 22:
                            bold = False
                        elif 30 <= p <= 37:
                            fg = p - 30
                        elif 90 <= p <= 97:
                            fg = p - 90 + 8
                        elif 40 <= p <= 47:
                            bg = p - 40
                        elif 100 <= p <= 107:
                            bg = p - 100 + 8
                        elif p == 39:
                            fg = None
                        elif p == 49:
                            bg = None
                        elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                            if p == 38:
                                fg = params[i + 2]
                            else:
                                bg = params[i + 2]
                            i += 2
                        i += 1
                    pos = match.end()
                    continue
                shown = fg
                if bold and fg is not None and fg < 8:
                    shown = fg + 8
                cells.append((line[pos], shown, bg))
                pos += 1
            rows.append(cells)
    return rows


def name(colour) -> str:
    if colour is None:
        return "default"
    return ANSI_NAMES[colour] if colour < 16 else str(colour)


def main() -> int:
    command = sys.argv[1]
    if command == "board":
        board(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 128)
    elif command == "cell":
        rows = parse_capture(sys.argv[2])
        row, col = int(sys.argv[3]), int(sys.argv[4])
        cells = rows[row - 1] if row - 1 < len(rows) else []
        _, fg, bg = cells[col - 1] if col - 1 < len(cells) else (" ", None, None)
        print(f"{name(fg)}/{name(bg)}")
    elif command == "sgr":
        with open(sys.argv[2], encoding="utf-8", errors="replace") as f:
            print("\n".join(sorted(set(SGR.findall(f.read())))))
    elif command == "changed":
        length = int(sys.argv[4])
        with open(sys.argv[2], "rb") as a, open(sys.argv[3], "rb") as b:
            old, new = a.read(), b.read()
        if len(old) != len(new):
            print("length differs")
            return 1
        print(sum(a != b for a, b in zip(user_file.records(old, length), user_file.records(new, length))))
    elif command == "split":
        length = int(sys.argv[5])
        with open(sys.argv[2], "rb") as a, open(sys.argv[3], "rb") as b, open(sys.argv[4], "rb") as c:
            old, now, done = a.read(), b.read(), c.read()
        if not len(old) == len(now) == len(done):
            print("length differs")
            return 1
        rewritten = other = 0
        pieces = (user_file.records(f, length) for f in (old, now, done))
        for was, piece, clean in zip(*pieces):
            if piece == was:
                continue
            if piece == clean:
                rewritten += 1
            else:
                other += 1
        print(rewritten, other)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
