# arrays in a function: Roman numerals of 1 to 3999, thirty times over, built by a function looping over two global arrays
values = [1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1]
symbols = ['M', 'CM', 'D', 'CD', 'C', 'XC', 'L', 'XL', 'X', 'IX', 'V', 'IV', 'I']

def roman(number):
    rest = number
    result = ''
    for k in range(13):
        while rest >= values[k]:
            result = result + symbols[k]
            rest = rest - values[k]
    return result

total = 0
for round in range(30):
    for i in range(1, 4000):
        total = total + len(roman(i))
print(total, roman(1994), roman(3888))
