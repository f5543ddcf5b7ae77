#!/usr/bin/env python3
"""Compares tmux pane captures (`tmux capture-pane -p -e`) cell by cell.

  screen_cells.py same A B                     exit 0 when captures A and B show the same cells
  screen_cells.py last WIN LINUX WC LC         exit 0 when WIN, the last screen of zonefix.exe
                                               with its cursor WC ("ROW COLUMN" or "hidden"),
                                               shows LINUX's with LC, but for the note on
                                               the file's other users that only Windows
                                               writes, and the rows it scrolled away
  screen_cells.py working CLOSING USERS CAPTURE...
                                               exit 0 when each CAPTURE is a working screen:
                                               every cell as in the closing screen CLOSING but
                                               the values shown, each one of the user file
                                               USERS, and the closing message not yet there

A cell is its character, its foreground and its background as a PC colour 0-15, bold taken as
the bright colour, reverse video as the colours swapped, the terminal's own colours as white on
black. A blank shows its background only, so its foreground is not compared. Rows and columns
missing from a capture are blanks in the terminal's own colours.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import user_file  # noqa: E402

SGR = re.compile(r"\x1b\[([0-9;:]*)m")
WHITE, BLACK = 7, 0
BLANK = (" ", None, BLACK)
# The working screen's values: row, the user file field shown there (None: a counter).
VALUE_ROWS = {11: user_file.NAME, 13: user_file.CITY, 15: user_file.VOICE,
              17: user_file.DATA, 19: None, 21: None}
VALUE_COLUMN = 35  # where each value starts
INSIDE_END = 78    # the last column inside the frame
CLOSING_ROW = 23   # the closing message


def cells(path):
    """Rows of (character, foreground, background) cells of a capture."""
    rows = []
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # The colours in force carry from one line to the next, as tmux writes them.
    fg = bg = None
    bold = reverse = False
    for line in text.split("\n"):
        row = []
        pos = 0
        while pos < len(line):
            match = SGR.match(line, pos)
            if match:
                params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
                for p in params:
                    if p == 0:
                        fg = bg = None
                        bold = reverse = False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif p == 39:
                        fg = None
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p == 49:
                        bg = None
                pos = match.end()
                continue
            # ANSI colour numbers to PC ones: blue and red, cyan and brown swap.
            front = WHITE if fg is None else fg
            back = BLACK if bg is None else bg
            front, back = [(c & 8) | [0, 4, 2, 6, 1, 5, 3, 7][c & 7] for c in (front, back)]
            if bold:
                front |= 8
            if reverse:
                front, back = back, front
            char = line[pos]
            row.append((char, None, back) if char == " " else (char, front, back))
            pos += 1
        rows.append(row)
    return rows


def cell(rows, row, column):
    """The cell at 1-based `row`, `column`."""
    line = rows[row - 1] if row - 1 < len(rows) else []
    return line[column - 1] if column - 1 < len(line) else BLANK


def size(*captures):
    return (max(len(r) for r in captures),
            max((len(line) for r in captures for line in r), default=0))


def describe(c):
    char, fg, bg = c
    return f"{char!r} {fg}/{bg}"


def differences(a, b, skip=lambda row, column: False, limit=8):
    """Lines naming the cells where captures a and b differ, at most `limit` of them."""
    rows, columns = size(a, b)
    found = []
    for row in range(1, rows + 1):
        for column in range(1, columns + 1):
            if skip(row, column) or cell(a, row, column) == cell(b, row, column):
                continue
            found.append(f"row {row} column {column}: {describe(cell(a, row, column))} and "
                         f"{describe(cell(b, row, column))}")
            if len(found) == limit:
                return found
    return found


def text(rows, row, first, last):
    return "".join(cell(rows, row, c)[0] for c in range(first, last + 1))


NOTE = "zonefix: cannot tell whether another program"
SUMMARY = re.compile(r"^zonefix: (cancelled|\d+ records read)")


def row_texts(rows):
    return ["".join(c[0] for c in line) for line in rows]


def last(win, linux, win_cursor, linux_cursor):
    """Lines naming what differs between the last screens, aligned at the summary line once
    the Windows note is taken out."""
    texts = row_texts(win)
    if any(t.startswith(NOTE) for t in texts):
        start = next(i for i, t in enumerate(texts) if t.startswith(NOTE))
        # The note runs on, wrapped, until the next line of zonefix's own or a blank row.
        end = start + 1
        while end < len(texts) and texts[end].strip() and not texts[end].startswith("zonefix: "):
            end += 1
        win = win[:start] + win[end:]
        note_rows = end - start
    else:
        note_rows = 0
    found = [next((i for i, t in enumerate(row_texts(r)) if SUMMARY.match(t)), None)
             for r in (win, linux)]
    if None in found:
        return ["no summary line in both"]
    shift = found[1] - found[0]
    if shift < 0:
        return [f"the Windows summary line is {-shift} rows lower"]
    problems = differences(win, linux[shift:])
    if win_cursor != "hidden":
        row, column = map(int, win_cursor.split())
        win_cursor = f"{row - note_rows + shift} {column}"
    if win_cursor != linux_cursor:
        problems.append(f"cursor {win_cursor} (note taken out), on Linux {linux_cursor}")
    return problems


def user_values(path):
    """The texts the working screen may show for each field of the user file at `path`."""
    with open(path, "rb") as f:
        contents = f.read()
    values = {area: set() for area in VALUE_ROWS.values() if area is not None}
    for record in user_file.records(contents)[1:]:
        for at, area in values:
            length = min(record[at], area)
            shown = record[at + 1:at + 1 + length].decode("cp437")
            values[(at, area)].add(shown)
            if shown.startswith("714"):  # a moved phone may be shown moved
                values[(at, area)].add("909" + shown[3:])
    return values


def working(capture, closing, values, last):
    """Lines naming what is not as on a working screen, and the value rows that show no value;
    `values` as user_values gives them. The `last` screen may have caught the closing message
    being written."""
    value_cells = lambda row, column: (row in VALUE_ROWS or row == CLOSING_ROW) and \
        VALUE_COLUMN - (row == CLOSING_ROW) * 33 <= column <= INSIDE_END
    problems = differences(capture, closing, value_cells)
    off_rows = []
    blue = cell(closing, 12, 40)
    for row, area in VALUE_ROWS.items():
        shown = text(capture, row, VALUE_COLUMN, INSIDE_END).rstrip()
        if area is None:
            ok = shown.isdigit()
        else:
            ok = shown in values[area]
        if not ok:
            off_rows.append((row, f"row {row}: {shown!r} is no value of the user file"))
            continue
        want = cell(closing, row, VALUE_COLUMN)[1:]
        colours = {cell(capture, row, c)[1:] if cell(capture, row, c)[0] != " " else (want[0], cell(capture, row, c)[2])
                   for c in range(VALUE_COLUMN, VALUE_COLUMN + len(shown))}
        if shown and colours != {want}:
            off_rows.append((row, f"row {row}: value in colours {colours}, not {want}"))
    for column in range(2, INSIDE_END + 1 if not last else 1):
        if cell(capture, CLOSING_ROW, column) != blue:
            problems.append(f"row {CLOSING_ROW} column {column}: {describe(cell(capture, CLOSING_ROW, column))} "
                            "before the closing message")
            break
    return problems, off_rows


def main():
    command = sys.argv[1]
    if command == "same":
        problems = differences(cells(sys.argv[2]), cells(sys.argv[3]))
    elif command == "last":
        problems = last(cells(sys.argv[2]), cells(sys.argv[3]), sys.argv[4], sys.argv[5])
    elif command == "working":
        # The cells that stay must be right in every screen. A screen taken while a row was
        # being drawn shows that row half old, half new: one row in a screen may show no
        # value, and each row in no more than a quarter of the screens.
        closing, values = cells(sys.argv[2]), user_values(sys.argv[3])
        paths = sys.argv[4:]
        problems = []
        off = {}
        for path in paths:
            found, off_rows = working(cells(path), closing, values, path == paths[-1])
            problems += [f"{path}: {line}" for line in found]
            if len(off_rows) > 1:
                problems += [f"{path}: {line}" for _, line in off_rows]
            for row, line in off_rows:
                off.setdefault(row, []).append(f"{path}: {line}")
        for row, lines in off.items():
            if len(lines) > max(1, len(paths) // 4):
                problems += lines
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
