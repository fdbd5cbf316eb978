"""Loads and saves a 4000 x 3000 PNG and JPEG through the picture commands
(the 画像 property and イメージ保存) and through Pillow, and prints the
times and the ratio pinotaru / Pillow.

Pinotaru's times are process wall times, median of three runs, less the
start-up of a script that only creates the image part; a save is the
load-and-save script less the load script. Pillow's are the operations
alone, best of three.

Usage: pictures_bench.py PINOTARU
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

WIDTH, HEIGHT = 4000, 3000


def make_picture():
    # Gradients with some noise: compresses like a photograph, not like
    # flat colour or pure noise.
    rnd = random.Random(11)
    base = Image.linear_gradient('L').resize((WIDTH, HEIGHT))
    noise = Image.frombytes('L', (WIDTH, HEIGHT), rnd.randbytes(WIDTH * HEIGHT))
    red = Image.blend(base, noise, 0.15)
    green = Image.blend(base.rotate(90).resize((WIDTH, HEIGHT)), noise, 0.1)
    blue = base.transpose(Image.FLIP_LEFT_RIGHT)
    return Image.merge('RGB', (red, green, blue))


def script(folder, name, lines):
    path = os.path.join(folder, name)
    text = '「画」をイメージとして作成。\r\n' + ''.join(line + '\r\n' for line in lines) + '終わる\r\n'
    with open(path, 'wb') as f:
        f.write(text.encode('cp932'))
    return path


def run_median(exe, path):
    env = dict(os.environ, PINOTARU_HEADLESS='1', QT_QPA_PLATFORM='offscreen')
    times = []
    for _ in range(3):
        t0 = time.perf_counter()
        subprocess.run([exe, path], env=env, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def best_of_three(step):
    best = None
    for _ in range(3):
        t0 = time.perf_counter()
        step()
        t = time.perf_counter() - t0
        best = t if best is None else min(best, t)
    return best


def main(exe):
    with tempfile.TemporaryDirectory() as folder:
        picture = make_picture()
        picture.save(os.path.join(folder, 'src.png'))
        picture.save(os.path.join(folder, 'src.jpg'), quality=90)
        empty = run_median(exe, script(folder, 'empty.pnt', []))
        for ext, options in (('png', {}), ('jpg', {'quality': 100})):
            src = 'src.' + ext
            load = run_median(exe, script(folder, 'load.pnt', ['画の画像は「%s」' % src]))
            both = run_median(exe, script(folder, 'both.pnt', ['画の画像は「%s」' % src,
                                                               '「画」を「out.%s」へイメージ保存。' % ext]))
            ours_load, ours_save = load - empty, both - load

            def pil_load():
                with Image.open(os.path.join(folder, src)) as im:
                    im.load()
            with Image.open(os.path.join(folder, src)) as im:
                loaded = im.convert('RGB')
            peer_load = best_of_three(pil_load)
            peer_save = best_of_three(lambda: loaded.save(os.path.join(folder, 'peer.' + ext), **options))
            for what, ours, peer in (('load', ours_load, peer_load), ('save', ours_save, peer_save)):
                print('%s %s 4000x3000: pinotaru %.0f ms, Pillow %.0f ms, ratio %.2f'
                      % (ext.upper(), what, ours * 1000, peer * 1000, ours / peer), flush=True)


if __name__ == '__main__':
    main(sys.argv[1])
