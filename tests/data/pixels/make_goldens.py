#!/usr/bin/env python3
"""Expected pictures for the pixel routines whose steps use floating point
(cubic enlarge, area reduce, free rotation, the gamma table).

Written from the description of the routines alone (standard library only,
IEEE doubles as in the C++ build), and run once: its output files sit beside
it and the unit tests in tests/unit/gui_model/ must match them byte for byte.
Run it again only to check it still agrees: `python3 make_goldens.py`.

A picture is 4 bytes a pixel: blue, green, red, X. Inputs have X = 255 and so
does every pixel the routines make.

File format: a line "input W H" or "output W H", then H lines of W pixels in
hex (BBGGRRXX); a gamma file holds "gamma G" and 256 numbers, 16 a line.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def new_picture(w, h, colour=(0, 0, 0)):
    return [[[colour[0], colour[1], colour[2], 255] for _ in range(w)] for _ in range(h)]


def nearest(v):
    return round(v)  # Python rounds halves to the even neighbour


def trunc(v):
    return int(v)  # toward zero


# --- smooth stretch -------------------------------------------------------

def cubic_weights(t, scale):
    w0 = trunc(-(t - 1) * (t - 2) * (t - 3) / 6 * scale + 0.5)
    w1 = trunc(t * (t - 2) * (t - 3) / 2 * scale + 0.5)
    w2 = trunc(-t * (t - 1) * (t - 3) / 2 * scale + 0.5)
    w3 = trunc(t * (t - 1) * (t - 2) / 6 * scale + 0.5)
    return [w0, w1, w2, w3]


def frac(v):
    return v - trunc(v)


def enlarge_1d(line, n):
    """line: list of source pixels (m of them) -> n pixels, n > m."""
    m = len(line)
    out = []
    for x in range(n):
        p = (m - 1) * x / (n - 1)
        i = trunc(p) - 1
        w = cubic_weights(frac(p) + 1, 2 ** 20)
        px = [0, 0, 0, 255]
        for ch in range(3):
            v = 2 ** 19
            for k in range(4):
                v += line[min(max(i + k, 0), m - 1)][ch] * w[k]
            v = min(max(v, 0), 255 * 2 ** 20)
            px[ch] = v >> 20
        out.append(px)
    return out


def reduce_1d(line, n):
    """line: m source pixels -> n pixels, n <= m, by covered area."""
    m = len(line)
    K = trunc(n / m * 4194304 + 0.5)
    idx, fr = [], []
    for k in range(n + 1):
        b = m * k / n
        idx.append(trunc(b))
        fr.append(trunc(frac(b) * 262144 + 0.5))
    out = []
    for x in range(n):
        s, f0, e, f1 = idx[x], fr[x], idx[x + 1], fr[x + 1]
        px = [0, 0, 0, 255]
        for ch in range(3):
            total = 2 ** 17
            if f0 != 262144:
                total += line[s][ch] * (262144 - f0)
            for j in range(s + 1, e):
                total += line[j][ch] * 262144
            if f1 != 0:
                total += line[e][ch] * f1
            px[ch] = (total * K) >> 40
        out.append(px)
    return out


def stretch(pic, nw, nh):
    h, w = len(pic), len(pic[0])
    if nw != w:
        op = reduce_1d if nw <= w else enlarge_1d
        pic = [op(row, nw) for row in pic]
    if nh != h:
        op = reduce_1d if nh <= h else enlarge_1d
        cols = [op([pic[y][x] for y in range(h)], nh) for x in range(nw)]
        pic = [[cols[x][y] for x in range(nw)] for y in range(nh)]
    return pic


# --- free rotation --------------------------------------------------------

def rotate_by_angle(src, d, background):
    """background as (blue, green, red)."""
    H, W = len(src), len(src[0])
    a = d * math.pi / 180
    c, s = math.cos(a), math.sin(a)
    dw = nearest(abs(H * s) + abs(W * c)) + 1
    dh = nearest(abs(H * c) + abs(W * s)) + 1
    dst = new_picture(dw, dh)
    cx, cy = dw // 2, dh // 2
    sx = W / 2 - cx * c - cy * s
    sy = H / 2 + cx * s - cy * c
    for y in range(dh):
        for x in range(dw):
            px, py = nearest(sx), nearest(sy)
            if 0 <= px < W and 0 <= py < H:
                dst[y][x] = list(src[py][px])
            else:
                dst[y][x] = [background[0], background[1], background[2], 255]
            sx += c
            sy -= s
        sx += s - dw * c
        sy += c + dw * s
    return dst


def rotate_free(pic, d):
    """Drawn back on the picture at (0, 0) on white; the picture keeps its size."""
    turned = rotate_by_angle(pic, d, (255, 255, 255))
    out = [[list(p) for p in row] for row in pic]
    for y in range(min(len(out), len(turned))):
        for x in range(min(len(out[0]), len(turned[0]))):
            out[y][x] = list(turned[y][x])
    return out


# --- gamma ----------------------------------------------------------------

def gamma_table(g):
    if g < 0.75 or g > 3.0 or g == 2.2:
        return list(range(256))
    e = g / 2.2
    return [min(max(nearest(255 * (i / 255) ** e), 0), 255) for i in range(256)]


# --- inputs and files -----------------------------------------------------

def pattern(w, h, seed):
    """A picture with gradients, a hard black-to-white edge in blue and
    irregular red."""
    pic = new_picture(w, h)
    for y in range(h):
        for x in range(w):
            pic[y][x] = [0 if x < w // 2 else 255,
                         (x * 37 + y * 23 + seed) % 256,
                         (x * x * 11 + y * 53 + seed * 7) % 256,
                         255]
    return pic


def picture_text(tag, pic):
    lines = ['%s %d %d' % (tag, len(pic[0]), len(pic))]
    for row in pic:
        lines.append(' '.join('%02x%02x%02x%02x' % tuple(p) for p in row))
    return lines


def write(name, lines):
    with open(os.path.join(HERE, name), 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    src = pattern(7, 5, 3)
    write('stretch_7x5_to_13x9.txt', picture_text('input', src) + picture_text('output', stretch(src, 13, 9)))
    src = pattern(13, 9, 11)
    write('stretch_13x9_to_4x3.txt', picture_text('input', src) + picture_text('output', stretch(src, 4, 3)))
    src = pattern(9, 7, 5)
    write('rotate_30_9x7.txt', picture_text('input', src)
          + picture_text('output', rotate_by_angle(src, 30, (255, 255, 255)))
          + picture_text('output', rotate_free(src, 30)))
    table = gamma_table(1.1)
    write('gamma_1.1.txt', ['gamma 1.1'] + [' '.join(str(v) for v in table[i:i + 16]) for i in range(0, 256, 16)])


if __name__ == '__main__':
    main()
