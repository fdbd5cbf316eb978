-- lines: a text of 100,000 "name,number" lines walked line by line, each line split
local parts = {}
for i = 1, 100000 do
  parts[#parts + 1] = "name" .. i .. "," .. (i % 1000) .. "\n"
end
local text = table.concat(parts)
local count, total = 0, 0
for line in text:gmatch("[^\n]+") do
  local name, number = line:match("^([^,]*),(.*)$")
  count = count + 1
  total = total + tonumber(number)
end
print(count .. " " .. total)
