-- pair, command form: a user function with two arguments called 100,000 times, its result summed
local function add(x, y)
  return x + y
end
local s = 0
for i = 1, 100000 do
  s = s + add(i, 2)
end
print(s)
