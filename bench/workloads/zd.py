# tokenizer: 50,000 lines of expressions read character by character, each character sorted by an if/elif chain
lines = []
for i in range(1, 50001):
    lines.append('(x%d+%d)*y-%d/z;' % (i % 100, i * 7, i % 13))
text = '\n'.join(lines)

names = 0
numbers = 0
total = 0
ops = 0
brackets = 0
ends = 0
for line in text.split('\n'):
    word = ''
    for i in range(len(line)):
        c = line[i]
        if c == '(' or c == ')':
            brackets = brackets + 1
        elif c == ';':
            ends = ends + 1
        elif c == '+' or c == '-' or c == '*' or c == '/':
            ops = ops + 1
        else:
            word = word + c
            continue
        if word != '':
            if ord(word[0]) < 58:
                numbers = numbers + 1
                total = total + int(word)
            else:
                names = names + 1
            word = ''
print(names, numbers, total, ops, brackets, ends)
