# float maths: the Mandelbrot set in ASCII, 150 x 60 points of at most 200 iterations
chars = '.:-=+*#%$'
for y in range(60):
    line = ''
    ci = -1.25 + y * 2.5 / 60
    for x in range(150):
        cr = -2.2 + x * 3.2 / 150
        zr = 0
        zi = 0
        n = 0
        while n < 200 and zr * zr + zi * zi <= 4:
            t = zr * zr - zi * zi + cr
            zi = 2 * zr * zi + ci
            zr = t
            n = n + 1
        if n == 200:
            line = line + '@'
        else:
            line = line + chars[n % 9]
    print(line)
