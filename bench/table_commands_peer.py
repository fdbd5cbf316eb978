"""Peer of table_commands_bench: what one table sort command does, with
Python's csv module and sorted(): parse the CSV text, sort the rows by a
column, write the CSV text. Best of three runs of each.

Prints: number_sort_ms text_sort_ms
"""
import csv
import io
import sys
import time


def sort_table(text, key):
    rows = list(csv.reader(io.StringIO(text, newline='')))
    rows = sorted(rows, key=key)
    out = io.StringIO(newline='')
    csv.writer(out, lineterminator='\r\n').writerows(rows)
    return out.getvalue()


def best(text, key):
    times = []
    for _ in range(3):
        t0 = time.perf_counter()
        sort_table(text, key)
        times.append((time.perf_counter() - t0) * 1000.0)
    return min(times)


def main(path):
    with open(path, 'rb') as f:
        text = f.read().decode('cp932')
    print(best(text, lambda r: float(r[1])), best(text, lambda r: r[3]))


if __name__ == '__main__':
    main(sys.argv[1])
