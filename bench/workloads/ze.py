# replace in a loop: rot13 of a 180-character text, 16,001 times, by 26 replacements and a change to lower case each time
lower = 'abcdefghijklmnopqrstuvwxyz'
rotated = 'NOPQRSTUVWXYZABCDEFGHIJKLM'
s = 'the quick brown fox jumps over the lazy dog while five boxing wizards jump quickly and a sphinx of black quartz judges my vow of pack my box with five dozen liquor jugs and fine wine'
for r in range(16001):
    for k in range(26):
        s = s.replace(lower[k], rotated[k])
    s = s.lower()
print(len(s), s)
