-- nested loops: 1000 x 1000 passes with arithmetic on both counters
local s = 0
for i = 1, 1000 do
  for j = 1, 1000 do
    s = s + i * j - j
  end
end
print(s)
