"""Peer of image_bench: the nearest Pillow operations on the same kind of
picture (4000 x 3000, RGB noise), timing only the operation, best of three.

Prints one line per step: name milliseconds.
"""
import random
import sys
import time

from PIL import Image, ImageFilter, ImageOps


def main(width, height):
    rnd = random.Random(7)
    picture = Image.frombytes('RGB', (width, height), rnd.randbytes(width * height * 3))
    steps = [
        ('flip', lambda im: ImageOps.flip(im)),
        ('turn', lambda im: im.rotate(90, expand=True)),
        ('negative', lambda im: ImageOps.invert(im)),
        ('greyscale', lambda im: im.convert('L')),
        ('blur2', lambda im: im.filter(ImageFilter.BoxBlur(2))),
        ('edge', lambda im: im.filter(ImageFilter.FIND_EDGES)),
        ('sharpen', lambda im: im.filter(ImageFilter.SHARPEN)),
        ('enlarge', lambda im: im.resize((width * 3 // 2, height * 3 // 2), Image.BICUBIC)),
        ('reduce', lambda im: im.resize((width // 2, height // 2), Image.BOX)),
    ]
    for name, step in steps:
        best = None
        for _ in range(3):
            t0 = time.perf_counter()
            out = step(picture)
            t1 = time.perf_counter()
            del out
            best = t1 - t0 if best is None else min(best, t1 - t0)
        print(name, best * 1000.0, flush=True)


if __name__ == '__main__':
    main(int(sys.argv[1]), int(sys.argv[2]))
