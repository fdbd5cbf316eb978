-- table cells: 20,000 cells written by index, read back and summed
local t = {}
for i = 0, 19999 do
  t[i] = i * 2
end
local s = 0
for i = 0, 19999 do
  s = s + t[i]
end
print(s)
