# lines: a text of 100,000 "name,number" lines walked line by line, each line split
lines = []
for i in range(1, 100001):
    lines.append('name%d,%d' % (i, i % 1000))
text = '\n'.join(lines) + '\n'
count = 0
total = 0
for line in text.splitlines():
    fields = line.split(',')
    count = count + 1
    total = total + int(fields[1])
print(count, total)
