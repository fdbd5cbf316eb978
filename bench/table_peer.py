"""Peer of table_bench: the same steps with Python's csv module and sorted().

Prints: parse_ms write_ms sort_number_ms sort_code_ms peak_kb
"""
import csv
import io
import resource
import sys
import time


def main(path):
    with open(path, 'rb') as f:
        data = f.read()
    t0 = time.perf_counter()
    rows = list(csv.reader(io.StringIO(data.decode('cp932'), newline='')))
    t1 = time.perf_counter()
    out = io.StringIO(newline='')
    csv.writer(out, lineterminator='\r\n').writerows(rows)
    written = out.getvalue().encode('cp932')
    t2 = time.perf_counter()
    del written, out
    t3 = time.perf_counter()
    rows = sorted(rows, key=lambda r: float(r[1]))
    t4 = time.perf_counter()
    rows = sorted(rows, key=lambda r: r[3])
    t5 = time.perf_counter()
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    ms = lambda a, b: (b - a) * 1000.0
    print(ms(t0, t1), ms(t1, t2), ms(t3, t4), ms(t4, t5), peak)


if __name__ == '__main__':
    main(sys.argv[1])
