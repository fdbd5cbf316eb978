# nested loops: 1000 x 1000 passes with arithmetic on both counters
s = 0
for i in range(1, 1001):
    for j in range(1, 1001):
        s = s + i * j - j
print(s)
