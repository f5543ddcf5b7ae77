#!/usr/bin/env python3
"""The terminal's abilities from its terminfo entry, on a pseudo-terminal of its own.

  tty_terminfo.py ZONEFIX BOARD WORK EXPECTED   BOARD is a drive C holding WC30/RODEDEZU.DAT,
                                                EXPECTED its user file after the update

Checks: under TERM=vt100 the whole update's byte stream holds no sequence that vt100's
terminfo entry lacks (its parameters and SGR codes included) and the update is made; under
LC_ALL=C the stream holds no byte above 127; a terminal whose entry has no ECMA-48 cursor
addressing (vt52), or no cursor addressing at all (an entry made here), gets the plain
snapshots without one escape sequence. Exits 0 when every check holds, 1 with a message.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_pty import PROMPT, Terminal, fail, fresh_board  # noqa: E402

CSI = re.compile(rb"\x1b\[([?]?)([0-9;]*)([@-~])")
# The terminfo parameter codes, and a number a parameter becomes.
PERCENT = re.compile(r"%(?:p[1-9]|\?|t|e|;|[|&^=<>!~+*/m-]|\{\d+\}|'.'|i|c|s|P[a-zA-Z]|g[a-zA-Z])")
NUMBER = "%d"


def entry(term, environment):
    """The string capabilities of `term`'s entry, unescaped, without padding."""
    listing = subprocess.run(["infocmp", "-1", "-x", term], capture_output=True, text=True,
                             env=environment, check=True).stdout
    strings = {}
    for line in listing.splitlines():
        match = re.match(r"^\t([A-Za-z0-9]+)=(.*),$", line)
        if not match:
            continue
        value, text, i = match.group(2), "", 0
        while i < len(value):
            if value.startswith("\\E", i) or value.startswith("\\e", i):
                text, i = text + "\x1b", i + 2
            elif value[i] == "\\" and i + 1 < len(value):
                text += {"r": "\r", "n": "\n", "t": "\t", "0": "\0", ",": ","}.get(value[i + 1], value[i + 1])
                i += 2
            elif value[i] == "^" and i + 1 < len(value):
                text, i = text + chr(ord(value[i + 1]) & 0x1F), i + 2
            else:
                text, i = text + value[i], i + 1
        strings[match.group(1)] = re.sub(r"\$<[0-9.*/]*>", "", text)
    return strings


def allowed_sequences(strings):
    """(private marker, parameter shapes, final byte) of every CSI in the entry, a shape being
    a literal number or NUMBER; and the SGR codes its rendition capabilities hold."""
    sequences, codes = set(), {0}
    for name, value in strings.items():
        plain = PERCENT.sub("", value.replace("%p1%d", NUMBER).replace("%p2%d", NUMBER))
        for match in re.finditer(r"\x1b\[([?]?)((?:[0-9;]|%d)*)([@-~])", plain):
            shapes = tuple(match.group(2).split(";")) if match.group(2) else ()
            sequences.add((match.group(1), shapes, match.group(3)))
            if match.group(3) == "m":
                codes.update(int(p) for p in re.findall(r"\d+", match.group(2)))
    return sequences, codes


def offered(sequence, sequences, codes):
    """True when a CSI of the stream is one the entry offers: an SGR of its codes, or a
    sequence of its, each parameter a number where the entry has one (left out: its default)."""
    private, params, final = sequence
    values = params.decode().split(";") if params else []
    if final == b"m" and not private:
        return all((int(v) if v else 0) in codes for v in values)
    for have_private, shapes, have_final in sequences:
        if have_private != private.decode() or have_final != final.decode():
            continue
        if len(values) > len(shapes):
            continue
        if all(v == "" or shape == NUMBER or v == shape for v, shape in zip(values, shapes)):
            return True
    return False


def run_update(zonefix, board, work, name, environment):
    """The whole update on a fresh copy: Y at the prompt, x at the closing pause."""
    copy = fresh_board(board, work, name)
    env = dict(environment, ZONEFIX_DRIVE_C=copy, PATH="/usr/bin:/bin")
    terminal = Terminal([zonefix, "--no-backup"], os.path.join(copy, "WC30"), env)
    terminal.wait_for(PROMPT)
    terminal.type(b"Y")
    terminal.wait_for(b"Codes Updated")
    terminal.type(b"x")
    status = terminal.end(20)
    if status != 0:
        fail("%s: status %s; last output %r" % (name, status, terminal.seen[-300:]))
    with open(os.path.join(copy, "WC30", "DATA", "ALLUSERS.DAT"), "rb") as f:
        return terminal.seen, f.read()


def main():
    zonefix, board, work, expected_path = sys.argv[1:5]
    with open(expected_path, "rb") as f:
        expected = f.read()
    base = {"LC_ALL": "C.UTF-8"}

    strings = entry("vt100", base)
    sequences, codes = allowed_sequences(strings)
    stream, done = run_update(zonefix, board, work, "vt100", dict(base, TERM="vt100"))
    if done != expected:
        fail("vt100: the user file differs from the expected result")
    lacking = sorted({m.group(0) for m in CSI.finditer(stream)
                      if not offered(m.groups(), sequences, codes)})
    if lacking:
        fail("vt100: sequences its entry lacks: %r" % lacking)
    if stream.count(b"\x1b") != len(CSI.findall(stream)):
        fail("vt100: an escape that is no control sequence")
    # The same check on xterm's entry finds what vt100 lacks in xterm's stream.
    xterm, _ = run_update(zonefix, board, work, "xterm", dict(base, TERM="xterm"))
    if all(offered(m.groups(), sequences, codes) for m in CSI.finditer(xterm)):
        fail("xterm's stream holds nothing vt100 lacks: the check cannot tell them apart")
    print("vt100: %d bytes, %d sequences, all in its entry" % (len(stream), len(CSI.findall(stream))))

    for term in ("vt100", "xterm"):
        stream, _ = run_update(zonefix, board, work, "c-" + term, {"LC_ALL": "C", "TERM": term})
        high = sum(1 for byte in stream if byte > 127)
        if high:
            fail("LC_ALL=C, TERM=%s: %d bytes above 127" % (term, high))
        if b"+=====" not in stream:
            fail("LC_ALL=C, TERM=%s: no ASCII frame" % term)
    print("LC_ALL=C: no byte above 127 on vt100 or xterm")

    # A terminal without ECMA-48 cursor addressing, and one without any: plain snapshots.
    terminfo = os.path.join(work, "terminfo")
    os.makedirs(terminfo, exist_ok=True)
    source = os.path.join(work, "glass.src")
    with open(source, "w") as f:
        f.write("glass|a terminal that cannot move its cursor,\n\tam, cols#80, lines#25,\n"
                "\tbel=^G, cr=\\r, cud1=\\n, ind=\\n,\n")
    subprocess.run(["tic", "-o", terminfo, source], check=True, capture_output=True)
    for term, extra in (("vt52", {}), ("glass", {"TERMINFO": terminfo})):
        stream, done = run_update(zonefix, board, work, term, dict(base, TERM=term, **extra))
        if done != expected:
            fail("%s: the user file differs from the expected result" % term)
        if b"\x1b" in stream:
            fail("%s: escape sequences in the stream: %r" % (term, stream[:200]))
        if "╔═".encode() not in stream or b"\f" not in stream:
            fail("%s: not the plain snapshots" % term)
    print("vt52 and a terminal without cursor addressing: plain snapshots")


if __name__ == "__main__":
    main()
