# command form: a user function with three arguments and locals, called 100,000 times
def distance(start, end, step):
    span = end - start
    return span // step

total = 0
for i in range(1, 100001):
    total = total + distance(i, i * 3, 2)
print(total)
