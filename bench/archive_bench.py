"""Packs and extracts a generated tree with Pinotaru's archive commands
beside the usual tools.

Usage: /usr/bin/python3 bench/archive_bench.py PINOTARU_EXECUTABLE

The tree (about 50 MB in about 2,000 files under Japanese names, half
text-like and half random bytes) is made once in a temporary folder. Each
step is one fresh process timed around the whole run; Pinotaru's start-up
(an empty script) is subtracted. Steps:
  .zip  pack: 圧縮 beside `zip -r -6`;  extract: 解凍 beside `unzip`
  .tgz  pack: 圧縮 beside `bsdtar -czf`; extract: 解凍 beside `bsdtar -xzf`
  .lzh  pack: 圧縮 (its MB/s beside zip's); extract: 解凍 beside `lhasa x`
Printed: each time, the ratio pinotaru / peer (above 1: Pinotaru is slower)
and the extracted trees compared with the source. A step Pinotaru cannot do
is reported and skipped.

Environment: BENCH_ARCHIVE_MB (size of the tree, default 50), BENCH_RUNS
(runs per step, default 3; the median is printed).
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WORDS = ["資料", "報告", "会議", "予定", "表計算", "ソース", "設定", "記録", "名簿", "日本語"]
TEXT_WORDS = ("ぴのたる 台本 書庫 圧縮 解凍 the quick brown fox jumps over lazy dog "
              "表 ソ 形 義 チ ア 0123456789 ").split()


def make_tree(root, total_mb, files=2000):
    rnd = random.Random(20261212)
    per_file = total_mb * 1024 * 1024 // files
    made = 0
    for i in range(files):
        folder = os.path.join(root, f"{WORDS[i % len(WORDS)]}_{i % 37:02d}")
        os.makedirs(folder, exist_ok=True)
        size = max(1, int(per_file * rnd.uniform(0.2, 1.8)))
        if i % 2 == 0:
            words = []
            length = 0
            while length < size:
                w = rnd.choice(TEXT_WORDS)
                words.append(w)
                length += len(w.encode("utf-8")) + 1
            data = " ".join(words).encode("utf-8")[:size]
            name = f"{WORDS[(i // 2) % len(WORDS)]}{i:04d}.txt"
        else:
            data = rnd.randbytes(size)
            name = f"データ{i:04d}.bin"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        made += len(data)
    return made


def timed(command, cwd):
    start = time.perf_counter()
    r = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    return elapsed, r.returncode, r.stderr.decode("utf-8", "replace")


def median_run(command, cwd, runs, before=None):
    times = []
    for _ in range(runs):
        if before:
            before()
        t, rc, err = timed(command, cwd)
        if rc != 0:
            return None, err.strip()
        times.append(t)
    return statistics.median(times), ""


def tree_files(root):
    out = {}
    for folder, _, names in os.walk(root):
        for n in names:
            p = os.path.join(folder, n)
            with open(p, "rb") as f:
                out[os.path.relpath(p, root)] = f.read()
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    exe = os.path.abspath(sys.argv[1])
    total_mb = int(os.environ.get("BENCH_ARCHIVE_MB", "50"))
    runs = int(os.environ.get("BENCH_RUNS", "3"))
    env_base = dict(os.environ, PINOTARU_HEADLESS="1", QT_QPA_PLATFORM="offscreen")
    work = tempfile.mkdtemp(prefix="pino_archive_bench_")
    try:
        env_base["XDG_CONFIG_HOME"] = os.path.join(work, "config")
        env_base["XDG_DATA_HOME"] = os.path.join(work, "data")
        os.environ.update(env_base)
        src = os.path.join(work, "src")
        size = make_tree(src, total_mb)
        mb = size / (1024 * 1024)
        source = tree_files(src)
        print(f"tree: {len(source)} files, {mb:.1f} MB")

        def script(name, body):
            path = os.path.join(work, name + ".pnt")
            with open(path, "wb") as f:
                f.write(body.encode("cp932"))
            return [exe, path, "-security", "low"]

        empty = script("empty", "' nothing\r\n")
        base, _ = median_run(empty, work, runs)

        def clear(path):
            def run():
                if os.path.isdir(path):
                    shutil.rmtree(path)
                elif os.path.exists(path):
                    os.remove(path)
            return run

        def pino_pack(ext):
            archive = os.path.join(work, "p" + ext)
            cmd = script("pack" + ext.replace(".", "_"), f"「{src}/*」を「{archive}」へ圧縮。\r\n")
            t, err = median_run(cmd, work, runs, clear(archive))
            return (None if t is None else max(t - base, 1e-9)), err, archive

        def pino_extract(archive, ext):
            out = os.path.join(work, "px" + ext)
            cmd = script("extract" + ext.replace(".", "_"), f"「{archive}」を「{out}」へ解凍。\r\n")
            t, err = median_run(cmd, work, runs, clear(out))
            ok = t is not None and tree_files(out) == source
            return (None if t is None else max(t - base, 1e-9)), err, ok

        def line(label, pino, peer, peer_name):
            if pino is None:
                print(f"{label}: pinotaru could not run it; {peer_name} {peer:.3f} s")
            else:
                print(f"{label}: pinotaru {pino:.3f} s, {peer_name} {peer:.3f} s, ratio {pino / peer:.2f}")

        # ZIP.
        zip_archive = os.path.join(work, "peer.zip")
        zip_pack, _ = median_run(["zip", "-q", "-r", "-6", zip_archive, "."], src, runs, clear(zip_archive))
        unzip_out = os.path.join(work, "ux")
        unzip_time, _ = median_run(["unzip", "-q", zip_archive, "-d", unzip_out], work, runs, clear(unzip_out))
        t, err, made = pino_pack(".zip")
        line("zip pack", t, zip_pack, "zip -r -6")
        if t is None:
            print("  " + err.splitlines()[0][:200] if err else "")
        t, err, ok = pino_extract(zip_archive, ".zip")
        line("zip extract", t, unzip_time, "unzip")
        if t is not None and not ok:
            print("  the extracted tree differs from the source")
        print(f"zip packing: {mb / zip_pack:.1f} MB/s")

        # TAR + gzip.
        tgz = os.path.join(work, "peer.tgz")
        # The top folders by name: our reading side refuses a "./" root entry.
        tar_pack, _ = median_run(["bsdtar", "-czf", tgz, "-C", src] + sorted(os.listdir(src)), work, runs, clear(tgz))
        tar_out = os.path.join(work, "tx")

        def fresh_tar_out():
            clear(tar_out)()
            os.makedirs(tar_out)
        tar_extract, _ = median_run(["bsdtar", "-xzf", tgz, "-C", tar_out], work, runs, fresh_tar_out)
        t, err, _ = pino_pack(".tgz")
        line("tgz pack", t, tar_pack, "bsdtar -czf")
        t, err, ok = pino_extract(tgz, ".tgz")
        line("tgz extract", t, tar_extract, "bsdtar -xzf")
        if t is not None and not ok:
            print("  the extracted tree differs from the source")

        # LHA: our packing's speed, and extraction beside lhasa.
        t, err, lzh = pino_pack(".lzh")
        if t is None:
            print("lzh pack: pinotaru could not run it" + (": " + err.splitlines()[0][:200] if err else ""))
            print("lzh extract: skipped (no .lzh to extract)")
        else:
            print(f"lzh pack: pinotaru {t:.3f} s, {mb / t:.1f} MB/s (zip -r -6: {mb / zip_pack:.1f} MB/s)")
            lhasa_out = os.path.join(work, "lx")

            def fresh_lhasa_out():
                clear(lhasa_out)()
                os.makedirs(lhasa_out)
            lhasa_time, _ = median_run(["lhasa", "xq", lzh], lhasa_out, runs, fresh_lhasa_out)
            t, err, ok = pino_extract(lzh, ".lzh")
            line("lzh extract", t, lhasa_time, "lhasa")
            if t is not None and not ok:
                print("  the extracted tree differs from the source")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
