# float maths: Simpson's rule over EXP, SIN and SQRT in a function of five arguments with locals, 10 integrals of 60,000 steps
import math

def simpson(a, b, n, k, w):
    h = (b - a) / n
    s = math.exp(-k * a * a) * math.sin(w * a) + math.sqrt(a) + math.exp(-k * b * b) * math.sin(w * b) + math.sqrt(b)
    for i in range(1, n):
        x = a + i * h
        f = math.exp(-k * x * x) * math.sin(w * x) + math.sqrt(x)
        if i % 2 == 1:
            s = s + 4 * f
        else:
            s = s + 2 * f
    return s * h / 3

for j in range(1, 11):
    r = simpson(0, 2, 60000, j / 10, j)
    print(j, int(r * 1000000))
