# text: 50,000 lines built by formatting, then walked line by line
s = ""
for i in range(1, 50001):
    s = s + "行%dは%dです\n" % (i, i * 2)
n = 0
for line in s.splitlines():
    n = n + len(line)
print(n)
