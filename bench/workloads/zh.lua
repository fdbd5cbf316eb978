-- pair, float brackets: 1,000,000 passes of s = s + (x * x * 0.5) - (x * 0.25) with x a fraction
local s = 0
for i = 1, 1000000 do
  local x = i / 1000000
  s = s + (x * x * 0.5) - (x * 0.25)
end
print(math.floor(s * 1000))
