"""Peer of string_commands_bench: str.replace, str.count and str.split on
the same Shift_JIS file, decoded once. Prints: replace_ms count_ms split_ms
(the best of three runs each)."""
import sys
import time


def best(f):
    times = []
    for _ in range(3):
        t0 = time.perf_counter()
        f()
        times.append((time.perf_counter() - t0) * 1000.0)
    return min(times)


def main(path):
    with open(path, 'rb') as f:
        text = f.read().decode('cp932')
    print(best(lambda: text.replace('漢字', 'かな')),
          best(lambda: text.count('表')),
          best(lambda: text.split(',')))


if __name__ == '__main__':
    main(sys.argv[1])
