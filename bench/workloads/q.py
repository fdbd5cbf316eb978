# if forms: 1,000,000 passes through if, with brackets and with and/or
a = 0
b = 0
c = 0
for i in range(1, 1000001):
    if (i % 3 == 0):
        a = a + 1
    if i >= 500000 and i % 7 == 0:
        b = b + 1
    if (i % 5 == 0) or (i % 11 == 0):
        c = c + 1
print(a, b, c)
