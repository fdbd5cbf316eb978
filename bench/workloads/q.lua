-- if forms: 1,000,000 passes through if, with brackets and with and/or
local a, b, c = 0, 0, 0
for i = 1, 1000000 do
  if (i % 3 == 0) then a = a + 1 end
  if i >= 500000 and i % 7 == 0 then b = b + 1 end
  if (i % 5 == 0) or (i % 11 == 0) then c = c + 1 end
end
print(a .. " " .. b .. " " .. c)
