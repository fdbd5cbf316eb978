# if: 1,000,000 passes, each with if on two conditions
a = 0
b = 0
i = 0
for _ in range(1000000):
    i = i + 1
    if i % 3 == 0:
        a = a + 1
    if i % 5 == 0:
        b = b + 1
print("%d %d" % (a, b))
