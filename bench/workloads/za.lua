-- arrays in a function: Roman numerals of 1 to 3999, thirty times over, built by a function looping over two global arrays
values = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1}
symbols = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"}

function roman(number)
  local rest = number
  local result = ""
  for k = 1, 13 do
    while rest >= values[k] do
      result = result .. symbols[k]
      rest = rest - values[k]
    end
  end
  return result
end

local total = 0
for round = 1, 30 do
  for i = 1, 3999 do
    total = total + #roman(i)
  end
end
print(total .. " " .. roman(1994) .. " " .. roman(3888))
