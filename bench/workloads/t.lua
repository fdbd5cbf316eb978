-- pair, operators: 1,000,000 passes of s = s + i * 2
local s = 0
for i = 1, 1000000 do
  s = s + i * 2
end
print(s)
