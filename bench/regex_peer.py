"""Peer of regex_bench: the same substitutions and split with Python's re.

Reads the CP932 file given, decodes it (not timed) and prints:
subst_word_ms subst_class_ms split_ms items
"""
import re
import sys
import time


def main(path):
    with open(path, 'rb') as f:
        text = f.read().decode('cp932')
    word = re.compile('です')
    kana = re.compile('[ァ-ン]+')
    punct = re.compile('[、。\r\n]+')
    t0 = time.perf_counter()
    a = word.sub('だ', text)
    t1 = time.perf_counter()
    b = kana.sub('<カナ>', text)
    t2 = time.perf_counter()
    items = punct.split(text)
    t3 = time.perf_counter()
    del a, b
    ms = lambda x, y: (y - x) * 1000.0
    print(ms(t0, t1), ms(t1, t2), ms(t2, t3), len(items))


if __name__ == '__main__':
    main(sys.argv[1])
