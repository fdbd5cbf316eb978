# stack machine: 80,000 RPN expressions of 11 tokens worked out on a global array by push and pop functions
stack = [0] * 64
height = 0

def push(value):
    global height
    stack[height] = value
    height = height + 1

def pop():
    global height
    height = height - 1
    return stack[height]

def run(expression):
    for token in expression.split(' '):
        if token == '+':
            b = pop()
            a = pop()
            push(a + b)
        elif token == '-':
            b = pop()
            a = pop()
            push(a - b)
        elif token == '*':
            b = pop()
            a = pop()
            push(a * b)
        else:
            push(int(token))
    return pop()

total = 0
for i in range(1, 80001):
    total = total + run('%d %d + %d * %d %d * -' % (i % 97, i % 7 + 1, i % 5 + 2, i % 11, i % 3 + 1))
print(total, height)
