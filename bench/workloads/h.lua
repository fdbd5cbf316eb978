-- text: 50,000 lines built by formatting, then walked line by line
local parts = {}
for i = 1, 50000 do
  parts[#parts + 1] = "行" .. i .. "は" .. (i * 2) .. "です\n"
end
local s = table.concat(parts)
local n = 0
for line in s:gmatch("([^\n]*)\n") do
  n = n + utf8.len(line)
end
print(n)
