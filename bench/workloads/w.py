# pair, condition words: 1,000,000 passes of if i % 10 >= 5 (the same test)
a = 0
for i in range(1, 1000001):
    if i % 10 >= 5:
        a = a + 1
print(a)
