-- dictionaries: 100,000 words counted in a table, each twice, then listed
local d = {}
for i = 1, 200000 do
  local k = "w" .. (i * 7919 % 100000)
  d[k] = (d[k] or 0) + 1
end
local count, total = 0, 0
for _, v in pairs(d) do
  count = count + 1
  total = total + v
end
print(count .. " " .. total .. " " .. d["w0"] .. " " .. d["w99999"])
