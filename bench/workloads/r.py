# switch: 1,000,000 passes through an if/elif chain on one value
zero = 0
one = 0
high = 0
other = 0
for i in range(1, 1000001):
    v = i % 10
    if v == 0:
        zero = zero + 1
    elif v == 1:
        one = one + 1
    elif v >= 7:
        high = high + 1
    else:
        other = other + 1
print(zero, one, high, other)
