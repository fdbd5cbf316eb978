# text recursion: a text of 2,892 characters reversed 121 times by a function that halves it and calls itself
def reverse(s):
    n = len(s)
    if n <= 1:
        return s
    half = n // 2
    return reverse(s[half:]) + reverse(s[:half])

s = ''
for i in range(1, 701):
    s = s + str(i) + '.'
t = s
for i in range(1, 122):
    t = reverse(t)
print(len(t), t[:12], t[-12:])
