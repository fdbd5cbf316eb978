# string commands: 100,000 texts changed with replace, upper, find, slices and len
total = 0
for i in range(1, 100001):
    s = 'item-%d-ok' % i
    s = s.replace('-', '_')
    s = s.upper()
    p = s.find('_') + 1
    t = s[p:p + 3]
    total = total + len(s) + p + len(t)
print(total, s, t)
