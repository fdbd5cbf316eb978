-- switch: 1,000,000 passes through an if/elseif chain on one value
local zero, one, high, other = 0, 0, 0, 0
for i = 1, 1000000 do
  local v = i % 10
  if v == 0 then
    zero = zero + 1
  elseif v == 1 then
    one = one + 1
  elseif v >= 7 then
    high = high + 1
  else
    other = other + 1
  end
end
print(zero .. " " .. one .. " " .. high .. " " .. other)
