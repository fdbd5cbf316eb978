#!/usr/bin/env python3
"""Mutation fuzzer for the runtime.

Runs the (sanitizer) build of pinotaru on mutated inputs made from seed
corpora, classifies every run and keeps what it finds:

  normal     exit code 0
  error      a non-zero exit without a sanitizer report (the runtime's own
             error: a clean failure)
  sanitizer  AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer
             reported something
  signal     the runtime died of a signal
  hang       still running after --timeout seconds (killed)
  escape     the target's check found something made, changed or pointed
             outside the place the run was to write to
  differ     a differential target's script printed another transcript
             with the interpreter's plans than with every text read afresh

A finding (sanitizer, signal, hang) is written to the findings folder with a
minimised copy beside it. Every run happens in a fresh temporary folder of its
own, which is also its HOME, XDG and TMPDIR, with "-security high", and, when
the system allows it, in a network namespace of its own that has only the
loopback device. Nothing outside the temporary folders and the findings
folder is written.

Usage:
  fuzz.py --exe build-asan/pinotaru --seconds 300      # every target, timed
  fuzz.py --exe build-asan/pinotaru --runs 25 --seed 1 # fixed-seed pass
Exit status: 1 when a run ended with a sanitizer report, a signal, an
escape or a difference (and, with --fail-on-hang, a hang), else 0.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
MAX_INPUT = 64 * 1024
OUTCOMES = ("normal", "error", "sanitizer", "signal", "hang", "escape", "differ")

# ---------------------------------------------------------------------------
# Dictionary: pieces of the language and of Shift_JIS that reach the
# interesting paths sooner than random bytes do.


def _sj(text):
    return text.encode("cp932")


DICTIONARY = [
    # brackets and literal delimiters
    *map(_sj, ["「", "」", "『", "』", "（", "）", "｛", "｝", "［", "］", "【", "】"]),
    b'"', b"`", b"(", b")", b"{", b"}", b"[", b"]", b"@@", b"@@#", b"/*", b"*/", b"//", b"'",
    b"\\", _sj("￥"), b"\r\n", b"\n", b"\r", b"*", b":", b"=", b",", b";", b"\t", b"\x00",
    # particles
    *map(_sj, ["を", "に", "で", "と", "から", "まで", "は", "が", "の", "へ", "より", "ずつ", "して", "、", "。"]),
    # command words and control words
    *map(_sj, [
        "言う", "表示", "もし", "ならば", "違えば", "ここまで", "回", "繰り返す", "反復", "間",
        "抜ける", "続ける", "戻る", "ローカル変数", "ぴのたるする", "取り込む", "表条件抽出",
        "置換", "文字列分解", "文字数", "それ", "終わる", "待機", "秒待つ", "変数", "配列",
        "CSV取得", "ランダム", "条件分岐", "エラー監視", "エラーならば", "作成", "関数",
    ]),
    b"AND", b"OR", b"NOT", b">=", b"<>", b"==", b"#",
    # extreme numbers
    b"0", b"-1", b"9999999999", b"2147483647", b"2147483648", b"-2147483648", b"4294967296",
    b"1e308", b"-1e308", b"1E999", b"0.0000000001", b"$FFFFFFFF", b"$7FFFFFFFFFFFFFFF", b"NaN",
    b"99999999999999999999999",
    # lone lead bytes
    b"\x81", b"\x9f", b"\xe0", b"\xfc", b"\x8b",
    # characters whose trail byte is 0x5C or 0x60, and one ending in 0x41
    *map(_sj, ["表", "ソ", "能", "予", "十", "チ", "形", "義", "ア"]),
]

# ---------------------------------------------------------------------------
# Mutations


def mutate(rng, data, other):
    """One to four mutations of data; other is a second seed for splicing."""
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        op = rng.randrange(9)
        n = len(data)
        if op == 0 and n:  # bit flip
            i = rng.randrange(n)
            data[i] ^= 1 << rng.randrange(8)
        elif op == 1 and n:  # byte replaced
            data[rng.randrange(n)] = rng.randrange(256)
        elif op == 2 and n:  # span deleted
            i = rng.randrange(n)
            del data[i:i + rng.randint(1, min(64, n - i))]
        elif op == 3 and n:  # span duplicated
            i = rng.randrange(n)
            span = data[i:i + rng.randint(1, min(64, n - i))]
            j = rng.randrange(n + 1)
            data[j:j] = span * rng.randint(1, 4)
        elif op == 4 and other:  # splice with another seed
            i = rng.randrange(n + 1)
            j = rng.randrange(len(other) + 1)
            data = data[:i] + bytearray(other[j:])
        elif op in (5, 6, 7):  # dictionary word inserted or written over
            word = rng.choice(DICTIONARY)
            i = rng.randrange(n + 1)
            if op == 7 and n:
                data[i:i + len(word)] = word
            else:
                data[i:i] = word
        elif n >= 4:  # a 32-bit field set to an edge value
            i = rng.randrange(n - 3)
            value = rng.choice([0, 1, 0x7F, 0xFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, n, n * 4])
            data[i:i + 4] = struct.pack("<I", value & 0xFFFFFFFF)
    return bytes(data[:MAX_INPUT])


# ---------------------------------------------------------------------------
# Targets. Each has seeds and a way to lay an input out in a run folder; the
# runtime then runs the command line that prepare() returns.


def as_cp932(data):
    """A UTF-8 seed script re-encoded as Shift_JIS, so that the dictionary's
    Shift_JIS words mix with it; other seeds are kept as they are."""
    try:
        return data.decode("utf-8").encode("cp932")
    except UnicodeError:
        return data


class ScriptTarget:
    """A mutated script run as the main script."""

    name = "script"

    def seeds(self):
        files = sorted((ROOT / "tests" / "scripts").glob("*.pnt")) + sorted((ROOT / "examples").glob("*.pnt"))
        files += sorted((HERE / "seeds" / "script").glob("*"))
        return [as_cp932(f.read_bytes()) for f in files]

    def prepare(self, folder, data):
        (folder / "fuzz.pnt").write_bytes(data)
        return ["fuzz.pnt"]


def _container(entries):
    """A container: header, 265-byte directory entries, payloads."""
    header_size, entry_size = 11, 265
    offset = header_size + entry_size * len(entries)
    directory, payloads = b"", b""
    for name, payload in entries:
        raw = name.encode("cp932").upper()
        directory += raw.ljust(256, b"\0") + struct.pack("<IIB", offset, len(payload), 0)
        payloads += payload
        offset += len(payload)
    body = directory + payloads
    return b"fMix" + struct.pack("<BHI", 1, len(entries), header_size + len(body)) + body


def packed_program(entries):
    """A stand-alone program: a stub, the container and the trailer that finds it."""
    stub = b"PINOSTUB" * 8
    return stub + _container(entries) + b"fMixTail" + struct.pack("<Q", len(stub))


class PackedTarget:
    """A stand-alone program (container behind a stub) run with -runtime."""

    name = "packed"

    def seeds(self):
        seeds = [
            packed_program([
                ("pinotaru.pnt", _sj("「パック開始」と言う。\r\n『data\\lib.pnt』を取り込む。\r\n挨拶\r\n")),
                ("DATA\\LIB.PNT", _sj("「データ読込」と言う。\r\n戻る\r\n*挨拶\r\n「データの挨拶」と言う。\r\n戻る\r\n")),
            ]),
            packed_program([("pinotaru.pnt", _sj("「表」と言う。\r\n"))]),
            packed_program([]),
        ]
        scripts = sorted((ROOT / "tests" / "scripts").glob("*.pnt"))
        for f in scripts[:: max(1, len(scripts) // 8)]:
            seeds.append(packed_program([("pinotaru.pnt", as_cp932(f.read_bytes()))]))
        seeds += [f.read_bytes() for f in sorted((HERE / "seeds" / "packed").glob("*"))]
        return seeds

    def prepare(self, folder, data):
        (folder / "prog.exe").write_bytes(data)
        return ["-runtime", "prog.exe"]


TABLE_DRIVER = _sj(
    "Tに「table.csv」を読む。\r\n"
    "Cに「cond.txt」を読む。\r\n"
    "TをCで表条件抽出\r\n"
    "「{それ}」と言う。\r\n"
)


class TableTarget:
    """A table (CSV) and a condition through the table filter. The input is
    the table, a zero byte and the condition."""

    name = "table"

    def seeds(self):
        return [f.read_bytes() for f in sorted((HERE / "seeds" / "table").glob("*"))]

    def prepare(self, folder, data):
        table, _, cond = data.partition(b"\0")
        (folder / "table.csv").write_bytes(table)
        (folder / "cond.txt").write_bytes(cond)
        (folder / "driver.pnt").write_bytes(TABLE_DRIVER)
        return ["driver.pnt"]


# Archive extraction: an archive (its format told by its first bytes) is
# extracted by 解凍 into a folder two levels down; afterwards nothing may have
# been made outside that folder, nothing outside changed, and no symbolic
# link in it may lead out.

ARCHIVE_DRIVER = "「in{ext}」を「a/b/out」へ解凍。\r\n"
ARCHIVE_SENTINEL = b"sentinel"


def _archive_ext(data):
    if data[:2] == b"PK":
        return ".zip"
    if data[2:5] == b"-lh" or data[2:5] == b"-lz":
        return ".lzh"
    if data[:2] == b"\x1f\x8b":
        return ".tgz"
    if data[:4] == b"MSCF":
        return ".cab"
    if data[:6] == b"7z\xbc\xaf\x27\x1c":
        return ".7z"
    return ".tar"


def _link_items():
    """Entries that try to leave the folder, and ordinary ones."""
    return [("a", "."), ("b", "a/.."), ("x/./y", "../../esc"), ("x//z", "../../esc2"), ("c1", "."),
            ("c2", "c1"), ("c3", "c2/.."), ("abs", "/tmp"), ("d/l", "../ok.txt"), ("q/e1", "../r/x"),
            ("r", ".."), ("ok.txt", None), ("d/f.txt", None), ("r/x", None), ("../up.txt", None),
            ("h", "@ok.txt")]


def _tar(items, mode="w"):
    import io
    import tarfile
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode=mode, format=tarfile.PAX_FORMAT) as t:
        for name, target in items:
            info = tarfile.TarInfo(name)
            if target is None:
                data = name.encode() * 3
                info.size = len(data)
                t.addfile(info, io.BytesIO(data))
                continue
            if target.startswith("@"):
                info.type, info.linkname = tarfile.LNKTYPE, target[1:]
            else:
                info.type, info.linkname = tarfile.SYMTYPE, target
            t.addfile(info)
    return out.getvalue()


def _zip(items):
    import io
    import zipfile
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, target in items:
            if target is None or target.startswith("@"):
                z.writestr(name, name * 3)
                continue
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = 0o120777 << 16
            z.writestr(info, target)
    return out.getvalue()


class ArchiveTarget:
    """An archive extracted by 解凍 (the format from its first bytes)."""

    name = "archive"
    # The driver is fixed and only the archive is mutated: the level at
    # which 解凍 writes without asking.
    security = "low"

    def seeds(self):
        items = _link_items()
        seeds = [_tar(items), _tar(items, "w:gz"), _zip(items), _tar(items[:4]), _zip(items[4:11])]
        seeds += [f.read_bytes() for f in sorted((ROOT / "tests" / "data" / "arclib").glob("*.lzh"))]
        return seeds

    def prepare(self, folder, data):
        (folder / ("in" + _archive_ext(data))).write_bytes(data)
        (folder / "driver.pnt").write_bytes(_sj(ARCHIVE_DRIVER.format(ext=_archive_ext(data))))
        (folder / "a" / "b").mkdir(parents=True)
        (folder / "a" / "sentinel.txt").write_bytes(ARCHIVE_SENTINEL)
        return ["driver.pnt"]

    def check(self, folder, data):
        """What escaped the destination, or None."""
        run = folder.parent
        out = folder / "a" / "b" / "out"
        expected = {"in" + _archive_ext(data), "driver.pnt", "a", "a/sentinel.txt", "a/b"}
        found = set()
        for dirpath, dirnames, filenames in os.walk(folder):
            rel = Path(dirpath).relative_to(folder).as_posix()
            for name in dirnames + filenames:
                found.add(name if rel == "." else f"{rel}/{name}")
            if rel == "a/b":
                dirnames[:] = [d for d in dirnames if d != "out"]
        found.discard("a/b/out")
        if found != expected:
            return f"made outside the destination: {sorted(found ^ expected)}"
        top = {p.name for p in run.iterdir()}
        if top != {"home", "config", "data", "cache", "tmp", "runtime", "work"}:
            return f"made beside the run: {sorted(top)}"
        sentinel = folder / "a" / "sentinel.txt"
        if sentinel.read_bytes() != ARCHIVE_SENTINEL or sentinel.stat().st_nlink != 1:
            return "a file outside the destination was changed or linked"
        if out.is_dir() and not out.is_symlink():
            root = os.path.realpath(out)
            for dirpath, dirnames, filenames in os.walk(out):
                for name in dirnames + filenames:
                    path = os.path.join(dirpath, name)
                    if os.path.islink(path):
                        resolved = os.path.realpath(path)
                        if resolved != root and not resolved.startswith(root + os.sep):
                            return f"link leads out: {path} -> {os.readlink(path)}"
        elif out.exists() or out.is_symlink():
            return "the destination is not a folder"
        return None


TARGETS = {t.name: t for t in (ScriptTarget(), PackedTarget(), TableTarget(), ArchiveTarget())}

# ---------------------------------------------------------------------------
# Patterns: tr lists and wildcards. The input is a pattern, a zero byte and
# the text it works on.


def _pattern_and_text(folder, data):
    pattern, _, text = data.partition(b"\0")
    (folder / "pattern.txt").write_bytes(pattern)
    (folder / "text.txt").write_bytes(text)


TR_DRIVER = _sj(
    "Pに「pattern.txt」を読む。\r\n"
    "Tに「text.txt」を読む。\r\n"
    "TをPで正規表現入換。\r\n"
    "「{それ}」と言う。\r\n"
)


class TrTarget:
    """A tr/…/…/ pattern (its lists and ranges) over a text."""

    name = "tr"

    def seeds(self):
        return [f.read_bytes() for f in sorted((HERE / "seeds" / "tr").glob("*"))]

    def prepare(self, folder, data):
        _pattern_and_text(folder, data)
        (folder / "driver.pnt").write_bytes(TR_DRIVER)
        return ["driver.pnt"]


# Every matcher that takes a wildcard: マッチ (pickups), 表曖昧検索, the
# table condition's mask and the file mask of ファイル列挙 (over a few files
# the run folder holds). A pattern error ends one step, not the run.
WILDCARD_DRIVER = _sj(
    "エラー処理に、エラー処理設定。\r\n"
    "Pに「pattern.txt」を読む。\r\n"
    "Tに「text.txt」を読む。\r\n"
    "S=T\r\n"
    "SをPでマッチ。\r\n"
    "「{それ}|{S}」と言う。\r\n"
    "表=「名前{改行}」&T\r\n"
    "表の0列目からPを表曖昧検索。\r\n"
    "「{それ}」と言う。\r\n"
    'C=「名前=」&『"』&P&『"』\r\n'
    "表をCで表条件抽出。\r\n"
    "「{それ}」と言う。\r\n"
    "Pのファイル列挙。\r\n"
    "「{それ}」と言う。\r\n"
    "終わる\r\n"
    "*エラー処理\r\n"
    "エラーメッセージを言う。\r\n"
    "エラーから復帰。\r\n"
)


class WildcardTarget:
    """A wildcard pattern through every matcher, over lines of text and the
    names of a few files."""

    name = "wildcard"

    def seeds(self):
        return [f.read_bytes() for f in sorted((HERE / "seeds" / "wildcard").glob("*"))]

    def prepare(self, folder, data):
        _pattern_and_text(folder, data)
        for name in ("a.txt.txt", "表ソ.TXT", "abc", ".dot", "x[1].csv"):
            (folder / name).write_bytes(b"")
        (folder / "driver.pnt").write_bytes(WILDCARD_DRIVER)
        return ["driver.pnt"]


TARGETS.update({t.name: t for t in (TrTarget(), WildcardTarget())})


INI_PLACEMENT_DRIVER = _sj(
    "「place.ini」からフォームの位置復元。\r\n"
    "「{母艦のX},{母艦のY},{母艦の幅},{母艦の高さ}」と言う。\r\n"
)


class IniPlacementTarget:
    """An INI file whose main-window placement is restored (any numbers,
    sections and lines): the window must come out within the window
    system's bounds, quickly, with no overflow."""

    name = "ini_placement"

    def seeds(self):
        return [f.read_bytes() for f in sorted((HERE / "seeds" / "ini_placement").glob("*"))]

    def prepare(self, folder, data):
        (folder / "place.ini").write_bytes(data)
        (folder / "driver.pnt").write_bytes(INI_PLACEMENT_DRIVER)
        return ["driver.pnt"]


TARGETS[IniPlacementTarget.name] = IniPlacementTarget()


# ---------------------------------------------------------------------------
# Editor settings files: a settings stream, stored in the editor part's
# section as the runtime stores it (a line count and lines of hex), then
# loaded and saved again. The input is the stream, a zero byte and lines
# put into the section before the runtime's own, as they are (counts and
# lines that disagree).

EDITOR_SETTINGS_DRIVER = _sj(
    "エラー処理に、エラー処理設定。\r\n"
    "「甲Tエディタ」を、Tエディタとして作成。\r\n"
    "甲Tエディタを、「s.ini」から、Tエディタ設定を読込。\r\n"
    "甲Tエディタを、「s.ini」へ、Tエディタ設定を保存。\r\n"
    "甲Tエディタを、「s.ini」から、Tエディタ設定を読込。\r\n"
    "甲Tエディタの折り返しをWに得る。\r\n"
    "「{W}」と言う。\r\n"
    "終わる\r\n"
    "*エラー処理\r\n"
    "エラーメッセージを言う。\r\n"
    "エラーから復帰。\r\n"
)


def editor_settings_ini(stream, extra=b""):
    """The section the runtime writes for the stream, with the extra lines
    first (the first of two keys of a name is the one read)."""
    hexed = stream.hex().upper().encode()
    lines = [hexed[i:i + 64] for i in range(0, len(hexed), 64)]
    out = [_sj("[甲Tエディタ]") + b"\r\n" + extra, b"pino_c=%d" % len(lines)]
    out += [b"pino_d%d=%s" % (i, line) for i, line in enumerate(lines)]
    return b"\r\n".join(out) + b"\r\n"


class EditorSettingsTarget:
    """An editor part's settings section loaded, saved and loaded again:
    damaged streams, counts and lines must be the load's error, quickly."""

    name = "editor_settings"
    security = "low"

    def seeds(self):
        return [f.read_bytes() for f in sorted((HERE / "seeds" / "editor_settings").glob("*"))]

    def prepare(self, folder, data):
        stream, _, extra = data.partition(b"\0")
        (folder / "s.ini").write_bytes(editor_settings_ini(stream, extra))
        (folder / "driver.pnt").write_bytes(EDITOR_SETTINGS_DRIVER)
        return ["driver.pnt"]


# The rich edit part's RTF file: the part's text, written by リッチエディタ
# 保存, must read back to the same text (paragraphs CR LF, tabs, every other
# character as it was).

RTF_DRIVER = _sj(
    "「R」をリッチエディタとして作成。\r\n"
    "Tに「text.txt」を読む。\r\n"
    "RはT\r\n"
    "「R」のテキストをUに得る。\r\n"
    "Uを「part.txt」へ保存。\r\n"
    "Rを「out.rtf」へリッチエディタ保存。\r\n"
)


def rtf_text(rtf):
    """The text of an RTF file as the runtime writes it: \\'hh bytes,
    \\par, \\line and \\tab; the font and colour tables skipped. None when
    the groups do not balance."""
    out = bytearray()
    skip = [False]
    i = 0
    while i < len(rtf):
        c = rtf[i:i + 1]
        if c == b"{":
            skip.append(skip[-1])
            i += 1
        elif c == b"}":
            skip.pop()
            if not skip:
                return None
            i += 1
        elif c == b"\\":
            n = rtf[i + 1:i + 2]
            if n == b"'":
                digits = rtf[i + 2:i + 4]
                if not re.fullmatch(rb"[0-9a-fA-F]{2}", digits):
                    return None
                if not skip[-1]:
                    out.append(int(digits, 16))
                i += 4
            elif n.isalpha():
                m = re.match(rb"\\([A-Za-z]+)(-?\d+)? ?", rtf[i:])
                word = m.group(1)
                if word in (b"fonttbl", b"colortbl"):
                    skip[-1] = True
                elif not skip[-1]:
                    out += {b"par": b"\r\n", b"line": b"\n", b"tab": b"\t"}.get(word, b"")
                i += m.end()
            else:
                if not skip[-1]:
                    out += n
                i += 2
        elif c in (b"\r", b"\n"):
            i += 1
        else:
            if not skip[-1]:
                out += c
            i += 1
    return bytes(out) if len(skip) == 1 else None


class RtfTarget:
    """A text in a rich edit part, saved as RTF and read back."""

    name = "rtf"
    security = "low"

    def seeds(self):
        return [f.read_bytes() for f in sorted((HERE / "seeds" / "rtf").glob("*"))]

    def prepare(self, folder, data):
        (folder / "text.txt").write_bytes(data)
        (folder / "driver.pnt").write_bytes(RTF_DRIVER)
        return ["driver.pnt"]

    def check(self, folder, data):
        part, rtf = folder / "part.txt", folder / "out.rtf"
        if not part.exists() or not rtf.exists():
            return "the driver wrote no text or no RTF file"
        raw = rtf.read_bytes()
        if any(b >= 0x80 or (b < 0x20 and b not in (13, 10)) for b in raw):
            return "a byte written raw that RTF readers take otherwise"
        text = rtf_text(raw)
        if text is None:
            return "the RTF groups do not balance"
        if text != part.read_bytes():
            return "the RTF file reads back to another text"
        return None


# Tree paths: lines of "\"-separated paths added to a tree part, then paths
# deleted, expanded and collapsed. The input is the paths, a zero byte and
# the paths to act on.

TREE_DRIVER = _sj(
    "エラー処理に、エラー処理設定。\r\n"
    "「木ツリー」を、ツリーとして作成。\r\n"
    "Pに「paths.txt」を読む。\r\n"
    "Dに「acts.txt」を読む。\r\n"
    "木ツリーにPのツリーアイテム追加。\r\n"
    "Dを反復(\r\n"
    "  K=それ\r\n"
    "  木ツリーのKをツリー展開。\r\n"
    "  木ツリーのKをツリー折りたたむ。\r\n"
    "  木ツリーのKをツリーアイテム削除。\r\n"
    ")\r\n"
    "木ツリーのアイテムをIに得る。\r\n"
    "「{I}」と言う。\r\n"
    "終わる\r\n"
    "*エラー処理\r\n"
    "エラーメッセージを言う。\r\n"
    "エラーから復帰。\r\n"
)


def _paths_and_acts(folder, data):
    paths, _, acts = data.partition(b"\0")
    (folder / "paths.txt").write_bytes(paths)
    (folder / "acts.txt").write_bytes(acts)


class TreeTarget:
    """Tree paths (empty segments, lone lead bytes, "\\" trail bytes)
    added, expanded, collapsed and deleted."""

    name = "tree"

    def seeds(self):
        return [f.read_bytes() for f in sorted((HERE / "seeds" / "tree").glob("*"))]

    def prepare(self, folder, data):
        _paths_and_acts(folder, data)
        (folder / "driver.pnt").write_bytes(TREE_DRIVER)
        return ["driver.pnt"]


# Menu paths and shortcut texts: the paths made by メニューパス作成, then each
# line of shortcut text set on the last item made and read back.

MENU_DRIVER = _sj(
    "エラー処理に、エラー処理設定。\r\n"
    "Pに「paths.txt」を読む。\r\n"
    "Dに「acts.txt」を読む。\r\n"
    "Pをメニューパス作成。\r\n"
    "その名前をNに得る。\r\n"
    "Dを反復(\r\n"
    "  K=それ\r\n"
    "  「{N}」のショートカットキーをKに設定。\r\n"
    "  「{N}」のショートカットキーをSに得る。\r\n"
    "  「{N}|{S}」と言う。\r\n"
    ")\r\n"
    "終わる\r\n"
    "*エラー処理\r\n"
    "エラーメッセージを言う。\r\n"
    "エラーから復帰。\r\n"
)


class MenuTarget:
    """Menu paths and the shortcut texts set on their last item."""

    name = "menu"

    def seeds(self):
        return [f.read_bytes() for f in sorted((HERE / "seeds" / "menu").glob("*"))]

    def prepare(self, folder, data):
        _paths_and_acts(folder, data)
        (folder / "driver.pnt").write_bytes(MENU_DRIVER)
        return ["driver.pnt"]


TARGETS.update({t.name: t for t in (EditorSettingsTarget(), RtfTarget(), TreeTarget(), MenuTarget())})

# ---------------------------------------------------------------------------
# Differential: the same generated script run with the interpreter's plans
# and with every text read afresh (PINOTARU_NO_PLANS=1); what it prints,
# its errors and its exit code must be the same.

PLANS_NUMBERS = ["0", "1", "7", "-3", "-2", "2.5", "-0.5", "0.1", "100", "1E3", "$1F", "12345678901234", "3.0"]
# Texts that look like numbers, and some that do not.
PLANS_TEXTS = ["3", "-3", "2.5", "-2.5", " 4", "03", "1E2", "$10", "abc", "", "-", "1,000", "表ソ", "0", "+5", "-0",
               ".5", "1.", "1e3", "4 ", "-$10", "--3", "2147483648"]
# A value each variable may hold on a pass: numbers, worked-out numbers, texts.
PLANS_VALUES = PLANS_NUMBERS + ["「%s」" % t for t in PLANS_TEXTS] + ["2/3", "-7%3", "1/0", "0-0.25", "10^20"]
PLANS_VARS = ["A", "B", "C", "D"]
# Call terms: a name and how many arguments it takes.
PLANS_CALLS = [("ABS", 1), ("INT", 1), ("CEIL", 1), ("FLOOR", 1), ("ROUND", 1), ("TRUNC", 1), ("FRAC", 1),
               ("LEN", 1), ("文字数", 1), ("整数", 1), ("MID", 3), ("LEFT", 2), ("RIGHT", 2), ("POS", 2),
               ("大文字変換", 1), ("恒等", 1), ("和", 2), ("連結", 2), ("三つ", 3), ("全体", 1), ("半分", 1)]
PLANS_OPS = ["+", "-", "*", "/", "%", "&", "+", "-", "*"]
PLANS_COMPARE = ["=", "<>", "<", ">", "<=", ">=", "==", "=&"]

PLANS_HEAD = """エラーを無視
恒等を「?を」で関数定義
和を「?と,?を」で関数定義
連結を「?と,?で」で関数定義
三つを「?と,?と,?で」で関数定義
全体を「?を」で関数定義
半分を「?を」で関数定義
H=「名前=太郎{改行}年齢=20{改行}差=-3」
"""

PLANS_TAIL = """おわり

*恒等
Nをローカル変数
Nに、1番目の、引数得る
それは、N
戻る

*和
Pをローカル変数
Qをローカル変数
Pに、1番目の、引数得る
Qに、2番目の、引数得る
それは、P+Q
戻る

*連結
Pをローカル変数
Qをローカル変数
Pに、1番目の、引数得る
Qに、2番目の、引数得る
それは、P&Q
戻る

*三つ
Pをローカル変数
Qをローカル変数
Rをローカル変数
Pに、1番目の、引数得る
Qに、2番目の、引数得る
Rに、3番目の、引数得る
それは、P*Q-R
戻る

*全体
Pをローカル変数
Pに、1番目の、引数得る
Sは、S&「.」
「{P}」を言う
それは、P&A&B
戻る

*半分
Pをローカル変数
Pに、1番目の、引数得る
もし、文字数(P)が1以下ならば、それは、P
違えば、それは、半分(MID(P,2,文字数(P)-1))&LEFT(P,1)
戻る
"""


class PlansGenerator:
    """Statements and expressions made from the language's pieces."""

    def __init__(self, rng):
        self.rng = rng

    def literal(self, text, braced):
        # Inside {…} of a literal a double quote would end the literal: a
        # raw literal stands there.
        return ("『%s』" if braced else "「%s」") % text

    def atom(self, depth, braced):
        r = self.rng
        k = r.randrange(12)
        if k == 0:
            return r.choice(PLANS_NUMBERS)
        if k == 1:
            return self.literal(r.choice(PLANS_TEXTS), braced)
        if k in (2, 3):
            return r.choice(PLANS_VARS + ["J", "S"])
        if k == 4:
            row = r.choice(["0", "1", "J", "(J-1)", "A", "-1"])
            return "T#" + row + (("#" + r.choice(["0", "1", "2", "J"])) if r.random() < 0.6 else "")
        if k == 5:
            return "Hの" + r.choice(["名前", "年齢", "差", "無い"])
        if k == 6 and depth > 0:
            name, n = r.choice(PLANS_CALLS)
            return "%s(%s)" % (name, ",".join(self.expr(depth - 1, braced) for _ in range(n)))
        if k == 7 and depth > 0:
            return "(" + self.expr(depth - 1, braced) + ")"
        if k == 8:
            return "-" + r.choice(PLANS_VARS + ["J", "(" + self.expr(max(0, depth - 1), braced) + ")", "T#1#0", "Hの差"])
        if k == 9:
            return r.choice(["それ", "+" + r.choice(PLANS_NUMBERS).lstrip("-"), "--" + r.choice(PLANS_VARS)])
        return r.choice(PLANS_VARS)

    def expr(self, depth, braced=False):
        r = self.rng
        out = self.atom(depth, braced)
        for _ in range(r.choice([0, 0, 1, 1, 2, 3])):
            op = r.choice(PLANS_OPS)
            if not braced and r.random() < 0.1:
                op = " %s " % op
            out += op + self.atom(depth - 1 if depth > 0 else 0, braced)
        return out

    def condition(self):
        r = self.rng
        a, b = self.expr(1), self.expr(1)
        k = r.randrange(6)
        if k == 0:
            c = "%sが、%s以上" % (a, b)
        elif k == 1:
            c = "%sが、%s以下" % (a, b)
        elif k == 2:
            c = "%sが、%sと等しい" % (a, b)
        elif k == 3:
            c = "%sが%s" % (a, b)
        else:
            c = a + r.choice(PLANS_COMPARE) + b
        if r.random() < 0.25:
            c += "、%s、%s%s%s" % (r.choice(["かつ", "または"]), self.expr(1), r.choice(PLANS_COMPARE), self.expr(1))
        return c

    def statement(self, n):
        r = self.rng
        k = r.randrange(12)
        v = "V%d" % n
        if k == 0:
            return ["%s=%s" % (v, self.expr(2)), "%sを言う" % v]
        if k == 1:
            return ["「%d[{%s}]」と言う" % (n, self.expr(2, True))]
        if k == 2:
            return ["(%s)を言う" % self.expr(2)]
        if k == 3:
            return ["もし、%sならば、「%d真」と言う。違えば、「%d偽」と言う" % (self.condition(), n, n)]
        if k == 4:
            form = r.randrange(3)
            if form == 0:
                line = "(%s)と(%s)を和" % (self.expr(1), self.expr(1))
            elif form == 1:
                line = "(%s)を恒等" % self.expr(1)
            else:
                line = "%sと%sで連結" % (r.choice(PLANS_VARS + ["S"]), r.choice(PLANS_VARS + ["1"]))
            return [line, "それを言う"]
        if k == 5:
            return ["(%s)の%s" % (self.expr(1), r.choice(["整数", "文字数"])), "それを言う"]
        if k == 6:
            return ["T#%s#%s=%s" % (r.choice(["0", "1"]), r.choice(["0", "2"]), self.expr(1)), "「{T#0},{T#1}」と言う"]
        if k == 7:
            return ["それは、%s" % self.expr(2), "それを言う"]
        if k == 8:
            return ["%s=%s" % (r.choice(PLANS_VARS), self.expr(1))]
        if k == 9:
            lit = "".join(r.choice(["a", "{%s}" % self.expr(1, True), "表ソ", "-"]) for _ in range(3))
            return ["%s=「%s」" % (v, lit), "%sを言う" % v]
        if k == 10:
            # A loop whose condition is read at its entry and after each pass
            # (left after a few passes whatever the condition gives).
            cond = r.choice(["L<%s" % self.expr(1), "%s>L" % self.expr(1), "L<3&&(%s)" % self.condition(),
                             "(%s)-L" % self.expr(1)])
            return ["Lは0", "(%s)でループ(" % cond, "  Lは、L+1", "  「L{L}」と言う",
                    "  もし、L>4ならば、抜ける", ")"]
        return ["%sの文字数" % r.choice(["S", "A", "T"]), "それを言う"]

    def script(self):
        r = self.rng
        lines = [PLANS_HEAD.rstrip("\n")]
        lines.append("Jを1から3まで繰り返す(")
        for var in PLANS_VARS + ["S"]:
            for j in (1, 2, 3):
                lines.append("  もし、J=%dならば、%s=%s" % (j, var, r.choice(PLANS_VALUES)))
        lines.append("  T=「1,-2,2.5{改行}-4,abc,6{改行}」&A&「,」&B")
        for n in range(r.randint(4, 14)):
            for line in self.statement(n):
                lines.append("  " + line)
            lines.append("  「E{エラー行}」と言う")
        lines.append(")")
        lines.append("エラーメッセージを言う")
        return ("\r\n".join(lines) + "\r\n" + PLANS_TAIL.replace("\n", "\r\n")).encode("cp932")


class PlansTarget:
    """A generated script run planned and read afresh: the transcripts
    (standard output, standard error, exit code) must be equal."""

    name = "plans"
    differential = True

    def seeds(self):
        return [b"-"]  # unused: every input is generated

    def generate(self, rng):
        return PlansGenerator(rng).script()

    def prepare(self, folder, data):
        (folder / "fuzz.pnt").write_bytes(data)
        return ["fuzz.pnt"]


TARGETS[PlansTarget.name] = PlansTarget()

# ---------------------------------------------------------------------------
# Running


SANITIZER_RE = re.compile(
    rb"ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error: |SUMMARY: (Address|Undefined|Leak)Sanitizer")


def _loopback_only_works():
    try:
        r = subprocess.run(["unshare", "-rn", "sh", "-c", "ip link set lo up"], capture_output=True, timeout=10)
        return r.returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


class Runner:
    def __init__(self, exe, timeout, tmp_root):
        self.exe = str(Path(exe).resolve())
        self.timeout = timeout
        self.tmp_root = tmp_root
        self.isolate = _loopback_only_works()
        supp = HERE.parent / "lsan.supp"
        self.san_env = {
            "ASAN_OPTIONS": "detect_leaks=1:exitcode=99",
            "LSAN_OPTIONS": f"suppressions={supp}:print_suppressions=0",
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:exitcode=99",
        }

    def run(self, target, data):
        """(outcome, stderr bytes) of one run; for a differential target,
        of two runs (planned, then with every text read afresh) whose
        transcripts must be equal."""
        if not getattr(target, "differential", False):
            return self.run_once(target, data)[:2]
        runs = []
        for extra in ({}, {"PINOTARU_NO_PLANS": "1"}):
            outcome, err, out, code = self.run_once(target, data, extra, capture=True)
            if outcome in ("sanitizer", "signal", "hang", "escape"):
                return outcome, err
            runs.append((out, err, code))
        if runs[0] == runs[1]:
            return ("normal" if runs[0][2] == 0 else "error"), runs[0][1]
        import difflib
        planned, afresh = ([f"exit {code}"] + (out + b"\n--- standard error\n" + err).decode("utf-8", "replace").splitlines()
                           for out, err, code in runs)
        diff = "\n".join(difflib.unified_diff(planned, afresh, "planned", "PINOTARU_NO_PLANS=1", lineterm=""))
        return "differ", diff.encode("utf-8")

    def run_once(self, target, data, extra_env=None, capture=False):
        """(outcome, stderr, stdout, exit code) of one run."""
        folder = Path(tempfile.mkdtemp(prefix="run-", dir=self.tmp_root))
        try:
            for sub in ("home", "config", "data", "cache", "tmp"):
                (folder / sub).mkdir()
            runtime_dir = folder / "runtime"
            runtime_dir.mkdir(mode=0o700)
            work = folder / "work"
            work.mkdir()
            args = target.prepare(work, data)
            env = {
                "PATH": "/usr/bin:/bin",
                "HOME": str(folder / "home"),
                "XDG_CONFIG_HOME": str(folder / "config"),
                "XDG_DATA_HOME": str(folder / "data"),
                "XDG_CACHE_HOME": str(folder / "cache"),
                "XDG_RUNTIME_DIR": str(runtime_dir),
                "TMPDIR": str(folder / "tmp"),
                "PINOTARU_HEADLESS": "1",
                "QT_QPA_PLATFORM": "offscreen",
                "LANG": "C.UTF-8",
                **self.san_env,
                **(extra_env or {}),
            }
            # A target may run a driver program of its own (an absolute path
            # first); else the runtime runs with the arguments.
            if args and args[0].startswith("/"):
                cmd = list(args)
            else:
                cmd = [self.exe, *args, "-security", getattr(target, "security", "high")]
            if self.isolate:
                cmd = ["unshare", "-rn", "sh", "-c", 'ip link set lo up 2>/dev/null; exec "$@"', "sh", *cmd]
            proc = subprocess.Popen(cmd, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, start_new_session=True)
            try:
                out, err = proc.communicate(timeout=self.timeout)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                out, err = proc.communicate()
                return "hang", err, out, None
            if SANITIZER_RE.search(err):
                return "sanitizer", err, out, proc.returncode
            if proc.returncode < 0:
                return "signal", err, out, proc.returncode
            # A target may check what the run left behind.
            escaped = target.check(work, data) if hasattr(target, "check") else None
            if escaped:
                return "escape", err + b"\nfuzz: " + escaped.encode(), out, proc.returncode
            return ("normal" if proc.returncode == 0 else "error"), err, out, proc.returncode
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def minimise(runner, target, data, outcome, budget_seconds):
    """Removes spans while the run keeps the same outcome (bounded in time).
    A differential target's script loses whole lines first, one at a time,
    for as long as the difference stays."""
    deadline = time.monotonic() + budget_seconds
    if getattr(target, "differential", False):
        lines = data.split(b"\r\n")
        changed = True
        while changed and time.monotonic() < deadline:
            changed = False
            i = len(lines) - 1
            while i >= 0 and time.monotonic() < deadline:
                candidate = lines[:i] + lines[i + 1:]
                if runner.run(target, b"\r\n".join(candidate))[0] == outcome:
                    lines, changed = candidate, True
                i -= 1
        data = b"\r\n".join(lines)
    chunk = max(1, len(data) // 2)
    while chunk >= 1 and time.monotonic() < deadline:
        i, changed = 0, False
        while i < len(data) and time.monotonic() < deadline:
            candidate = data[:i] + data[i + chunk:]
            if candidate and runner.run(target, candidate)[0] == outcome:
                data, changed = candidate, True
            else:
                i += chunk
        if not changed:
            chunk //= 2
    return data


def keep_finding(out_dir, runner, target, data, outcome, err, minimise_seconds):
    digest = hashlib.sha1(data).hexdigest()[:12]
    folder = out_dir / target.name
    folder.mkdir(parents=True, exist_ok=True)
    base = folder / f"{outcome}-{digest}"
    base.with_suffix(".bin").write_bytes(data)
    base.with_suffix(".stderr").write_bytes(err[-20000:])
    # Every try on a hang waits the whole timeout: give those fewer tries.
    if outcome == "hang":
        minimise_seconds = min(minimise_seconds, 4 * runner.timeout)
    small = minimise(runner, target, data, outcome, minimise_seconds)
    base.with_suffix(".min.bin").write_bytes(small)
    if outcome == "differ":
        # The shortest script found and how its two transcripts differ.
        small_outcome, small_err = runner.run(target, small)
        if small_outcome == "differ":
            base.with_suffix(".min.stderr").write_bytes(small_err[-20000:])
    return base.with_suffix(".bin")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", required=True, help="the pinotaru executable (the sanitizer build)")
    ap.add_argument("--targets", default=",".join(TARGETS), help="comma-separated: " + ", ".join(TARGETS))
    ap.add_argument("--seconds", type=float, help="time per target")
    ap.add_argument("--runs", type=int, help="runs per target (a fixed-seed pass)")
    ap.add_argument("--seed", type=int, default=None, help="random seed (default: from the clock)")
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--timeout", type=float, default=10.0, help="seconds before a run counts as a hang")
    ap.add_argument("--out", default=None, help="findings folder (default: fuzz-findings beside the executable)")
    ap.add_argument("--minimise-seconds", type=float, default=60.0)
    ap.add_argument("--fail-on-hang", action="store_true")
    opts = ap.parse_args()
    if opts.seconds is None and opts.runs is None:
        opts.seconds = 300.0
    seed = opts.seed if opts.seed is not None else int(time.time())
    out_dir = Path(opts.out) if opts.out else Path(opts.exe).resolve().parent / "fuzz-findings"

    tmp_root = tempfile.mkdtemp(prefix="pino-fuzz-")
    runner = Runner(opts.exe, opts.timeout, tmp_root)
    if not runner.isolate:
        print("fuzz: no network namespace available; runs share the host network", file=sys.stderr)
    print(f"fuzz: seed {seed}, {opts.jobs} jobs, timeout {opts.timeout:g} s", flush=True)

    rows, found, bad = [], [], False
    try:
        for name in [t for t in opts.targets.split(",") if t]:
            target = TARGETS[name]
            seeds = [s for s in target.seeds() if s]
            if not seeds:
                continue
            counts = dict.fromkeys(OUTCOMES, 0)
            start = time.monotonic()

            def one(index, target=target, seeds=seeds):
                rng = random.Random(f"{seed}:{target.name}:{index}")
                if hasattr(target, "generate"):
                    data = target.generate(rng)
                else:
                    data = mutate(rng, rng.choice(seeds), rng.choice(seeds))
                outcome, err = runner.run(target, data)
                return data, outcome, err

            with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
                index, pending = 0, set()

                def more():
                    if opts.runs is not None:
                        return index < opts.runs
                    return time.monotonic() - start < opts.seconds

                while True:
                    while len(pending) < opts.jobs * 2 and more():
                        pending.add(pool.submit(one, index))
                        index += 1
                    if not pending:
                        break
                    done, pending = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
                    for f in done:
                        data, outcome, err = f.result()
                        counts[outcome] += 1
                        if outcome in ("sanitizer", "signal", "hang", "escape", "differ"):
                            path = keep_finding(out_dir, runner, target, data, outcome, err, opts.minimise_seconds)
                            found.append((target.name, outcome, path))
                            if outcome != "hang" or opts.fail_on_hang:
                                bad = True
            rows.append((name, sum(counts.values()), counts, time.monotonic() - start))
    finally:
        shutil.rmtree(tmp_root, ignore_errors=True)

    print(f"{'target':8} {'runs':>6} " + " ".join(f"{o:>9}" for o in OUTCOMES) + f" {'seconds':>8}")
    for name, runs, counts, secs in rows:
        print(f"{name:8} {runs:6} " + " ".join(f"{counts[o]:9}" for o in OUTCOMES) + f" {secs:8.0f}")
    for name, outcome, path in found:
        print(f"found: {name} {outcome}: {path}")
        if outcome == "differ":
            small = path.with_suffix(".min.bin")
            print(small.read_bytes().decode("cp932", "replace"))
            diff = path.with_suffix(".min.stderr")
            if diff.exists():
                print(diff.read_bytes().decode("utf-8", "replace"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
