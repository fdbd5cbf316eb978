# calls: a function called 100,000 times, each call adding 1 to a variable
def add():
    global x
    x = x + 1


x = 0
for _ in range(100000):
    add()
print(x)
