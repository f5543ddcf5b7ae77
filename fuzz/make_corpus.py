#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/ (run from anywhere)."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from user_file import config, header, user_record  # noqa: E402


def user_file(length: int, records, tail: bytes = b"") -> bytes:
    """A user file of `records` (lead, name, voice, data) in one city, then `tail`."""
    body = b"".join(user_record(length, lead, name, b"RIVERSIDE, CA", voice, data, b"\x5a")
                    for lead, name, voice, data in records)
    return bytes(header(length)) + body + tail


def write(target: str, name: str, data: bytes) -> None:
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


USERS = [
    (0, b"ANNA SMITH", b"714-242-1234", b""),
    (0, b"BERT NGUYEN", b"909-242-1234", b"714-989-0000"),
    (1, b"GONE AWAY", b"714-242-1234", b"714-242-1234"),
    (0, b"CARLA LEE", b"714-248-1234", b"7142421234"),
    (0, b"", b"714-242-1234", b""),
    (0, b"\x1b[2J\x07\x00", b"714-ABC-1234", b"714-24"),
]

# Record loop: one byte choosing a host fault (0: none), then ALLUSERS.DAT.
write("record_loop", "typical", b"\0" + user_file(128, USERS))
write("record_loop", "shortest_record", b"\0" + user_file(107, USERS[:2]))
write("record_loop", "truncated_last", b"\0" + user_file(128, USERS[:3], b"\0" * 100))
write("record_loop", "header_only", b"\0" + user_file(128, []))
write("record_loop", "short_header", b"\0" + b"\0" * 12 + b"\x80")
write("record_loop", "write_fails", bytes([5 | 1 << 3]) + user_file(128, USERS))
write("record_loop", "disk_full", bytes([7]) + user_file(128, USERS))
write("record_loop", "read_fails", bytes([4 | 2 << 3]) + user_file(128, USERS))
write("record_loop", "seek_fails", bytes([6 | 3 << 3]) + user_file(128, USERS))
write("record_loop", "other_forms", b"\0" + user_file(128, [
    (0, b"DORA FINK", b"(714) 242-1234", b"1-714-242-1234"),
    (0, b"EMIL GRAU", b"7141242000", b"+1 714-2421234"),
]))

# Configuration reader: RODEDEZU.DAT.
write("board_config", "typical", config(b"THE BOARD", b"C:\\WC30\\DATA\\"))
write("board_config", "no_name", config(b"", b"D:\\BBS\\DATA\\"))
write("board_config", "no_directory", config(b"THE BOARD", b""))
write("board_config", "short", config(b"THE BOARD", b"C:\\WC30\\DATA\\")[:100])
write("board_config", "long_lengths", b"\xff" * 256)

# Plan reader: plan texts.
write("split_plan", "typical", b"# a split\nold 555\nnew 556\nexchanges 200-205 210\n")
write("split_plan", "crlf_repeated", b"old 201\r\nexchanges 000 999\r\nnew 973\r\nexchanges 500\r\n")
write("split_plan", "overlap", b"old 555\nnew 556\nexchanges 200-210\nexchanges 205-220\n")
write("split_plan", "bad_words", b"old 55\nnew 556 #\nexchanges 1234 300-299 4,5\nsplit\n")

# Number reader and phones in other forms: phone texts.
for name, text in [("board_form", b"714-242-1234"), ("brackets", b"(714) 242-1234"),
                   ("leading_one", b"1-714-242-1234"), ("plus_one", b"+1 714-2421234"),
                   ("no_separators", b"7141242000"), ("blanks", b"  714 242 1234 ")]:
    write("phone_form", name, text)

# Emulator config reader: config files.
write("dosbox_config", "typical",
      b"[sdl]\nfullscreen=false\n[autoexec]\n# mounts\nmount c ~/dos/c\nc:\ncd \\wc30\n")
write("dosbox_config", "windows_crlf",
      b"[AutoExec]\r\n@MOUNT C \"D:\\DOS Games\\c\\\" -freesize 1024\r\n"
      b"mount d d:\\cd -t cdrom -label X\r\nimgmount e e.iso -t iso\r\n")
write("dosbox_config", "many_commands",
      b"[autoexec]\nrem x\n:: y\nmount -u c\nmount c rel/ >nul\nmount c /again\n"
      b"mount z /z\nmount d ~other\nmount e \"open\n[dos]\nmount f /f\n[autoexec]\nexit\n")


def fat12_volume(files) -> bytes:
    """A 64 KiB FAT12 volume of 512-byte clusters with directory WC30 holding `files` (name,
    bytes), laid out one cluster after another."""
    sectors, root_entries, data = 128, 16, 4
    image = bytearray(sectors * 512)
    image[0:11] = b"\xeb\x3c\x90BOARDFMT"
    struct.pack_into("<HBHBHHBH", image, 11, 512, 1, 1, 2, root_entries, sectors, 0xF8, 1)
    image[510:512] = b"\x55\xaa"
    fat = bytearray(512)

    def link(cluster: int, value: int) -> None:
        at = cluster + cluster // 2
        pair = struct.unpack_from("<H", fat, at)[0]
        pair = (pair & 0x000F) | (value << 4) if cluster & 1 else (pair & 0xF000) | value
        struct.pack_into("<H", fat, at, pair)

    def entry(name: bytes, attributes: int, cluster: int, size: int) -> bytes:
        return name.ljust(11) + bytes([attributes]) + bytes(14) + struct.pack("<HI", cluster, size)

    link(0, 0xFF8)
    link(1, 0xFFF)
    directory = [entry(b".", 0x10, 2, 0), entry(b"..", 0x10, 0, 0)]
    cluster = 3
    for name, body in files:
        count = (len(body) + 511) // 512
        for i in range(count):
            link(cluster + i, cluster + i + 1 if i + 1 < count else 0xFFF)
        offset = (data + cluster - 2) * 512
        image[offset:offset + len(body)] = body
        base, _, extension = name.partition(b".")
        directory.append(entry(base.ljust(8) + extension, 0x20, cluster, len(body)))
        cluster += count
    link(2, 0xFFF)
    image[data * 512:data * 512 + 32 * len(directory)] = b"".join(directory)
    image[3 * 512:3 * 512 + 32] = entry(b"WC30", 0x10, 2, 0)
    image[512:1024] = fat
    image[1024:1536] = fat
    return bytes(image)


# FAT reader: disk images, whole, in a partition of an MBR and as a fixed VHD.
board_files = [(b"RODEDEZU.DAT", config(b"THE BOARD", b"C:\\WC30\\")),
               (b"ALLUSERS.DAT", user_file(128, USERS))]
volume = fat12_volume(board_files)
table = bytearray(512)
struct.pack_into("<B", table, 446 + 4, 0x01)
struct.pack_into("<II", table, 446 + 8, 1, len(volume) // 512)
table[510:512] = b"\x55\xaa"
footer = bytearray(512)
footer[0:8] = b"conectix"
struct.pack_into(">I", footer, 60, 2)
write("fat_image", "floppy", volume)
write("fat_image", "partition", bytes(table) + volume)
write("fat_image", "fixed_vhd", volume + bytes(footer))
