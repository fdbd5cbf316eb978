# dictionaries: 100,000 words counted in a dictionary, each twice, then listed
d = {}
for i in range(1, 200001):
    k = 'w%d' % (i * 7919 % 100000)
    d[k] = d.get(k, 0) + 1
count = 0
total = 0
for k in d:
    count = count + 1
    total = total + d[k]
print(count, total, d['w0'], d['w99999'])
