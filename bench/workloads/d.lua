-- if: 1,000,000 passes, each with if on two conditions
local a, b, i = 0, 0, 0
for _ = 1, 1000000 do
  i = i + 1
  if i % 3 == 0 then a = a + 1 end
  if i % 5 == 0 then b = b + 1 end
end
print(a .. " " .. b)
