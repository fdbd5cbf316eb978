# text recursion: the moves of the towers of Hanoi for 18 discs, returned as one text by a function calling itself
def hanoi(n, source, via, target):
    if n == 0:
        return ''
    return hanoi(n - 1, source, target, via) + source + target + ' ' + hanoi(n - 1, via, source, target)

moves = hanoi(18, 'A', 'B', 'C')
print(len(moves), moves[:23], moves[-23:])
