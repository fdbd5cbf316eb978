# text: 50,000 lines built by formatting, then walked line by line
parts = []
for i in range(1, 50001):
    parts.append("行%dは%dです\n" % (i, i * 2))
s = "".join(parts)
n = 0
for line in s.splitlines():
    n = n + len(line)
print(n)
