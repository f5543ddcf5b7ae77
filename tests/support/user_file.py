#!/usr/bin/env python3
"""The layout of the two board files, for every script that writes or reads them.

ALLUSERS.DAT: a header record whose bytes 12-13 give the record length (little-endian), then
records of that length: a 32-bit leading value (0: a record in use), then length-prefixed
texts (one length byte, then a text area) for the name, the city, the voice phone and the
data phone. RODEDEZU.DAT: 256 bytes holding the system name and the data directory as
length-prefixed texts. Every offset is 0-based.

  user_file.py changed OLD NEW   prints the numbers of the records (header excluded) in
                                 which two user files differ, one a line
"""

import struct
import sys

RECORD_LENGTH_AT = 12  # 16-bit record length in the header
HEADER_SIZE = 16  # the header is read as 16 bytes, whatever the record length
SHORTEST_RECORD = 107  # a record must reach the end of the data phone's area

# (offset of the length byte, bytes in the text area) of each length-prefixed text.
LEADING_AT = 0
NAME = (4, 25)
CITY = (30, 30)
VOICE = (76, 14)
DATA = (92, 14)

CONFIG_SIZE = 256
SYSTEM_NAME = (64, 30)
DATA_DIRECTORY = (163, 60)


def field(text: bytes, area: int, fill: bytes = b" ") -> bytes:
    """One length byte, then `text` and after it `fill` (repeated), cut to `area` bytes."""
    return bytes([len(text)]) + (text + fill * (area // len(fill) + 1))[:area]


def put_field(buffer: bytearray, where, text: bytes, fill: bytes = b" ") -> None:
    """Stores a length-prefixed text at `where` (NAME, CITY, ...) of `buffer`."""
    at, area = where
    buffer[at:at + 1 + area] = field(text, area, fill)


def header(length: int, signature: bytes = b"") -> bytearray:
    """A header record of `length` bytes (16 at least): `signature`, then zeros, with the
    record length at its place."""
    block = bytearray(max(length, HEADER_SIZE))
    block[0:len(signature)] = signature
    struct.pack_into("<H", block, RECORD_LENGTH_AT, length)
    return block


def user_record(length: int, leading: int, name: bytes, city: bytes, voice: bytes, data: bytes,
                background: bytes = b"\0") -> bytes:
    """One user record; the bytes no field sets are `background` (one byte, repeated, or
    `length` bytes)."""
    record = bytearray(background[:length] if len(background) >= length else
                       (background * length)[:length])
    struct.pack_into("<i", record, LEADING_AT, leading)
    for where, text in ((NAME, name), (CITY, city), (VOICE, voice), (DATA, data)):
        put_field(record, where, text)
    return bytes(record)


def config(system_name: bytes, data_directory: bytes, background: bytes = b"\0") -> bytes:
    """The 256 bytes of a RODEDEZU.DAT; the bytes no field sets are `background`."""
    block = bytearray(background * CONFIG_SIZE)
    put_field(block, SYSTEM_NAME, system_name)
    put_field(block, DATA_DIRECTORY, data_directory)
    return bytes(block)


def record_length(contents: bytes) -> int:
    """The record length a user file's header gives."""
    return struct.unpack_from("<H", contents, RECORD_LENGTH_AT)[0]


def records(contents: bytes, length: int = 0):
    """The pieces of a user file of `length` bytes each (the header's length by default),
    the header first."""
    length = length or record_length(contents)
    return [contents[i:i + length] for i in range(0, len(contents), length)]


def changed_records(old: bytes, new: bytes):
    """Numbers of the records (header excluded) in which two user files differ."""
    length = record_length(old)
    pairs = zip(records(old, length), records(new, length))
    changed = [n for n, (a, b) in enumerate(pairs) if a != b and n > 0]
    if len(old) != len(new):
        changed.append(min(len(old), len(new)) // length)
    return changed


def main() -> int:
    if len(sys.argv) == 4 and sys.argv[1] == "changed":
        with open(sys.argv[2], "rb") as a, open(sys.argv[3], "rb") as b:
            print("\n".join(str(n) for n in changed_records(a.read(), b.read())))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
