-- string commands: 100,000 texts changed with gsub, upper, find, sub and len
local total = 0
local s, t
for i = 1, 100000 do
  s = "item-" .. i .. "-ok"
  s = s:gsub("-", "_")
  s = s:upper()
  local p = s:find("_", 1, true)
  t = s:sub(p + 1, p + 3)
  total = total + #s + p + #t
end
print(total .. " " .. s .. " " .. t)
