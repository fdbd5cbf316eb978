# table cells: 20,000 cells written by index, read back and summed
t = []
for i in range(20000):
    t.append(i * 2)
s = 0
for i in range(20000):
    s = s + t[i]
print(s)
