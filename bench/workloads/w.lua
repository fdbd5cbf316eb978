-- pair, condition words: 1,000,000 passes of if i % 10 >= 5 (the same test)
local a = 0
for i = 1, 1000000 do
  if i % 10 >= 5 then a = a + 1 end
end
print(a)
