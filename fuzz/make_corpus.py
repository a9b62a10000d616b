#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Small, meaningful inputs: real-looking configuration files, news logs, map
levels, key strokes and records. Run again after changing it; it replaces
the seeds it writes and leaves other files alone.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def crlf(lines):
    return "".join(l + "\r\n" for l in lines)


# ---- parse_whole_number
for i, t in enumerate(["4", "  -5", "$FF", "-$80000000", "2147483647", "2147483648", "+0",
                       "12 ", "$", "-", "$ffffffff", "0x10", "  +$1f"]):
    put("parse_whole_number", "n%02d" % i, t)

# ---- config_load and config_checked
default = ["D", "4", "ZZEXON", "ZZEXLIA", "30", "ZAVERUS", "32", "N", "N", "SYSOP",
           "UNKNOWN", "0", "TOPTENC.BUL", "TOPTENA.BUL"]
configs = {
    "default": crlf(default),
    "ten_lines": crlf(default[:10]),
    "twelve_lines": crlf(default[:12]),
    "negative_hours": crlf(["B", "-5"] + default[2:]),
    "number_and_word": crlf(["D", "5 hours"] + default[2:]),
    "empty_number_line": crlf(["D", ""] + default[2:]),
    "combat_300": crlf(default[:6] + ["300"] + default[7:]),
    "hex_and_blanks": crlf(["b", "  $1F", "A VERY LONG SYSOP HANDLE INDEED", "X", "  +45", "LONGMAPNAME",
                            "-$10", "y", "Yes", "REAL", "x" * 90, "1", "c:\\bbs\\topten.bul", "none"]),
    "bare_lf": "\n".join(default) + "\n",
    "ctrl_z": crlf(default[:5]) + "\x1a" + crlf(default[5:]),
    "bad_minutes": crlf(default[:4] + ["3O"] + default[5:]),
    "empty": "",
    "leading_zeros": crlf(["D", "0" * 250 + "4"] + default[2:]),
}
for name, text in configs.items():
    put("config_load", name, text)
    put("config_checked", name, text)


# ---- text_reader: filler (2 bytes), repeat, 8 script bytes, then the text
def reader(filler, repeat, script, text):
    f = struct.pack("<H", filler if filler < 256 else filler | 0x8000)
    r = bytes([0 if repeat == 1 else 0x80 | (repeat - 1)])
    return f + r + bytes(script) + text.encode("latin-1")


log = crlf(["Daily maintenance run on 05-Mar-1990 at 09:05",
            "  The Hydrites broadcast: You cannot hide, earthlings!",
            "  CRACKER was laid to rest."])
put("text_reader", "log_three_lines", reader(0, 1, [0, 1, 2, 3, 8, 16, 56, 64], log))
put("text_reader", "log_long", reader(0, 60, [0x38, 0, 0x38, 3, 2, 0x40, 1, 0],
                                      crlf(["x" * 100, "Nukem has moved.", ""])))
put("text_reader", "mixed_ends", reader(0, 1, [0x28, 0x30, 2, 2, 3, 0x29, 1, 0],
                                        "one\r\ntwo\nthree\rstill three\r\r\nlast\x1aafter"))
put("text_reader", "buffer_edge", reader(4094, 1, [0x40, 0x48, 0x50, 0x58, 2, 2, 2, 3],
                                         "\r\nsecond\r\nthird"))
put("text_reader", "no_line_end", reader(0, 3, [0x08, 0x10, 0x18, 0x20, 0, 0, 0, 0], "no line end"))

# ---- key_decoder: bytes as typed; 0xFF 0x01 a time-out, 0xFF 0x02 the end, 0xFF 0x03 a read
keys = {
    "typing": b"sysop\r\n",
    "arrows": b"\x1b[A\x1b[B\x1bOA\x1bOB\xff\x03",
    "lone_esc": b"\x1b\xff\x01\x1b",
    "csi_params": b"\x1b[1;5A\x1b[2~q",
    "dos_extended": b"\x00H\x00P\x00",
    "delete": b"ab\x7f\x7f\r",
    "ended": b"\x1b[\xff\x02abc",
    "line_ends": b"\r\n\n\r\r\n",
    "broken_seq": b"\x1b[1\x08x\x1bO\x1b\x1b",
    "high_bytes": b"\xff\x00\x80\xe9\x1b\xff\x00",
}
for name, data in keys.items():
    put("key_decoder", name, data)


# ---- map_loader: fill byte, repeat, then the level
def level(prison=None, size=750):
    cells = bytearray()
    for k in range(size):
        x, y = k % 25 + 1, k // 25 + 1
        cells.append(1 if x in (1, 25) or y in (1, 30) else (2 + (x * y) % 7))
    if prison is not None:
        x, y = prison
        cells[(y - 1) * 25 + (x - 1)] = 13
    return bytes(cells)


put("map_loader", "full_with_prison", bytes([0, 0]) + level((10, 5)))
put("map_loader", "full_no_prison", bytes([0, 0]) + level())
put("map_loader", "short", bytes([13, 0]) + level(size=100))
put("map_loader", "old_format", bytes([0, 1]) + level((3, 20), size=550))
put("map_loader", "empty", bytes([1, 0]))


# ---- records
def pstr(n, text, tail=b""):
    raw = bytes([len(text)]) + text.encode("latin-1")
    raw += tail
    return (raw + bytes(n + 1))[: n + 1]


player = bytearray()
player += pstr(20, "CRACKER") + pstr(30, "JOHN SMITH") + pstr(10, "SECRET")
player += bytes([1, 2, 3, 4]) + struct.pack("<h", -3) + bytes([5])
player += struct.pack("<hhh", 1500, 7, -1) + struct.pack("<ii", 100000, -2) + bytes([12])
player += struct.pack("<h", 40) + pstr(20, "HUMAN", b"junk") + bytes([3, 10, 5, 50, 1])
player += struct.pack("<hh", 75, 9) + struct.pack("<hh", 1, 2) + bytes([0]) + struct.pack("<hh", 3, 4) + bytes([1])
player += struct.pack("<hhhhhhhh", 2, 30, 6, 1, 10, 3, 4, 80)
player += bytes(range(1, 11)) + bytes(10) + bytes([0, 1, 0])
player += struct.pack("<iih", 250000, 5000, 1490) + bytes([0, 0]) + bytes(9) + bytes(22) + struct.pack("<h", 0)
assert len(player) == 211, len(player)
put("records", "player", bytes(player))
put("records", "ship", bytes([5, 7, 2, 20, 11, 4, 12, 12, 0, 5]))
put("records", "prison_cell", pstr(20, "CRACKER") + b"A" + struct.pack("<h", 1500))
message = pstr(40, "05-Mar-90 09:05") + pstr(20, "HYDRITES") + b"\x02" + pstr(20, "CRACKER") + b"\x01"
for i in range(20):
    message += pstr(80, "Line %d of the message." % (i + 1) if i < 3 else "")
assert len(message) == 1705
put("records", "message", message)

# ---- replace_faults: file and repeat, failing operation, error, then the text
put("replace_faults", "config_sync", bytes([0, 9, 0]) + crlf(default).encode("latin-1"))
put("replace_faults", "config_rename", bytes([0, 12, 1]) + crlf(default).encode("latin-1"))
put("replace_faults", "config_ten_lines", bytes([0, 3, 2]) + crlf(default[:10]).encode("latin-1"))
put("replace_faults", "frontier_cut", bytes([1 | (59 << 1), 7, 0]) +
    crlf(["  CRACKER was laid to rest.", "Nukem has moved to a thumper."]).encode("latin-1"))
put("replace_faults", "frontier_short", bytes([1, 1, 4]) + log.encode("latin-1"))

# ---- convert: file states (two bits each: BASES, USERFILE, FAME; 0 missing,
# 1 .996, 2 .997, 3 other size), the other size's offset + 128, the fill bytes
fill = pstr(20, "CRACKER") + pstr(30, "JOHN SMITH") + bytes(range(0, 64))
put("convert", "all_996", bytes([0b010101, 128]) + fill)
put("convert", "bases_done", bytes([0b010110, 128]) + fill)
put("convert", "all_997", bytes([0b101010, 128]) + fill)
put("convert", "user_missing", bytes([0b010001, 128]) + fill)
put("convert", "fame_short", bytes([0b110101, 127]) + fill)

# ---- view: flags, the clock (year - 1985, month - 1, day - 1), then edits:
# one byte file (low four bits) and kind (high four bits), and its operands
def view_edit(file, kind, *operands):
    out = bytes([file | (kind << 4)])
    for o in operands:
        out += o if isinstance(o, bytes) else o.encode("latin-1")
    return out


june10 = bytes([7, 5, 9])
put("view", "sound", bytes([0]) + june10)
put("view", "multinode_lock", bytes([3]) + june10)
put("view", "no_ship", bytes([4]) + june10)
put("view", "players_cut", bytes([0]) + june10 + view_edit(1, 1, struct.pack("<H", 5000)))
put("view", "no_config", bytes([0]) + june10 + view_edit(0, 2))
put("view", "level3_small", bytes([0]) + june10 + view_edit(10, 3, struct.pack("<H", 10), bytes(range(10))))
put("view", "inform_header_0", bytes([0]) + june10 + view_edit(5, 0, struct.pack("<H", 42), bytes([1, 0])))
put("view", "prison_map_empty", bytes([0]) + june10 + view_edit(13, 1, struct.pack("<H", 0)))
put("view", "keys", bytes([1 << 3]) + june10 +
    view_edit(7, 0, struct.pack("<H", 0), bytes([11]), b"\t\x00P\r\x1b2s\x00Q\x00O"))
put("view", "before_1990", bytes([0, 0, 0, 0]))
