# pair, command form: a user function with two arguments called 100,000 times, its result summed
def add(x, y):
    return x + y

s = 0
for i in range(1, 100001):
    s = s + add(i, 2)
print(s)
