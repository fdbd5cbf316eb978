"""Peer of db_bench: what DBSQL and DB全部取得 do, with Python's sqlite3:
run the query, fetchall, then one CSV line per row (every field quoted,
quotes doubled, lines joined by CR LF). Best of three runs.

Prints: ms
"""
import sqlite3
import sys
import time


def field(value):
    text = "" if value is None else str(value)
    return '"' + text.replace('"', '""') + '"'


def get_all(path):
    rows = sqlite3.connect(path).execute("SELECT * FROM t").fetchall()
    return "\r\n".join(",".join(field(v) for v in row) for row in rows)


def main(path):
    times = []
    for _ in range(3):
        t0 = time.perf_counter()
        get_all(path)
        times.append((time.perf_counter() - t0) * 1000.0)
    print(min(times))


if __name__ == "__main__":
    main(sys.argv[1])
