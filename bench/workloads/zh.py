# pair, float brackets: 1,000,000 passes of s = s + (x * x * 0.5) - (x * 0.25) with x a fraction
s = 0
for i in range(1, 1000001):
    x = i / 1000000
    s = s + (x * x * 0.5) - (x * 0.25)
print(int(s * 1000))
