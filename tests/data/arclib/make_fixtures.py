#!/usr/bin/python3
"""Writes the small archives the archiver-library tests read, each from its
format's description, for formats no tool here writes: LHA lh0 with level 0
and level 2 headers, a ZIP without the UTF-8 flag (names in CP932) and a
RAR 4 archive of stored files. Run it in this folder; the files are kept in
the repository so the tests need no Python.

Every archive holds the same tree (CP932 names, "表" and "ソ" end in the byte
0x5C, which Windows tools also use as the folder separator):
  表/ソ.txt      "ソース表\r\n" * 3
  表/空.txt      (empty)
  plain.txt     "plain\n"
The RAR archive names its folder 日本 instead (see TREE_RAR)."""
import struct
import zlib

# 2020-02-29 12:34:56 local; the DOS form holds it as written.
DOS_TIME = (12 << 11) | (34 << 5) | (56 // 2)
DOS_DATE = ((2020 - 1980) << 9) | (2 << 5) | 29
UNIX_TIME = 1582979696  # 2020-02-29 12:34:56 UTC

TREE = [
    ("表/ソ.txt", "ソース表\r\n".encode("cp932") * 3),
    ("表/空.txt", b""),
    ("plain.txt", b"plain\n"),
]
# RAR 4 readers turn "\" into "/" before decoding the name, so a name whose
# character ends in 0x5C cannot be read from a RAR 4 archive without its
# Unicode form: this tree avoids such characters.
TREE_RAR = [
    ("日本/名前.txt", "日本語の名前\r\n".encode("cp932") * 3),
    ("日本/空.txt", b""),
    ("plain.txt", b"plain\n"),
]


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lha_level0(tree):
    out = b""
    for name, data in tree:
        fname = name.replace("/", "\\").encode("cp932")
        body = (b"-lh0-" + struct.pack("<IIHHBB", len(data), len(data), DOS_TIME, DOS_DATE, 0x20, 0)
                + bytes([len(fname)]) + fname + struct.pack("<H", crc16(data)))
        out += bytes([len(body), sum(body) & 0xFF]) + body + data
    return out + b"\0"


def lha_level2(tree):
    out = b""
    for name, data in tree:
        folder, _, base = name.rpartition("/")
        # Extensions: the header CRC (filled in below), the file name and the
        # folder with 0xFF between and after its parts.
        exts = [(0x00, b"\0\0"), (0x01, base.encode("cp932"))]
        if folder:
            exts.append((0x02, folder.encode("cp932").replace(b"/", b"\xff") + b"\xff"))
        sizes = [1 + len(d) + 2 for _, d in exts]
        total = 26 + sum(sizes)
        hdr = bytearray(struct.pack("<H", total) + b"-lh0-" +
                        struct.pack("<IIIBBH", len(data), len(data), UNIX_TIME, 0x20, 2, crc16(data)) + b"M" +
                        struct.pack("<H", sizes[0]))
        for i, (kind, d) in enumerate(exts):
            nxt = sizes[i + 1] if i + 1 < len(exts) else 0
            hdr += bytes([kind]) + d + struct.pack("<H", nxt)
        assert len(hdr) == total
        struct.pack_into("<H", hdr, 27, crc16(bytes(hdr)))
        out += bytes(hdr) + data
    return out + b"\0"


def zip_flagless(tree):
    local = b""
    central = b""
    for name, data in tree:
        fname = name.encode("cp932")
        crc = zlib.crc32(data)
        head = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, DOS_TIME, DOS_DATE, crc, len(data), len(data),
                           len(fname), 0)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, DOS_TIME, DOS_DATE, crc, len(data),
                               len(data), len(fname), 0, 0, 0, 0, 0x20, len(local)) + fname
        local += head + fname + data
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(tree), len(tree), len(central), len(local), 0)
    return local + central + end


def rar_block(head_type, flags, body):
    head = struct.pack("<BHH", head_type, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(head) & 0xFFFF) + head


def rar4_stored(tree):
    out = b"Rar!\x1a\x07\x00"
    out += rar_block(0x73, 0, b"\0\0\0\0\0\0")
    for name, data in tree:
        fname = name.replace("/", "\\").encode("cp932")
        ftime = (DOS_DATE << 16) | DOS_TIME
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 2, zlib.crc32(data), ftime, 20, 0x30, len(fname),
                           0x20) + fname
        out += rar_block(0x74, 0x8000, body) + data
    out += rar_block(0x7B, 0x4000, b"")
    return out


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    write("lh0_level0.lzh", lha_level0(TREE))
    write("lh0_level2.lzh", lha_level2(TREE))
    write("flagless.zip", zip_flagless(TREE))
    write("stored.rar", rar4_stored(TREE_RAR))
