# pair, operators: 1,000,000 passes of s = s + i * 2
s = 0
for i in range(1, 1000001):
    s = s + i * 2
print(s)
