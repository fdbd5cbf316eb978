-- text recursion: a text of 2,692 characters reversed 121 times by a function that halves it and calls itself
local function reverse(s)
  local n = #s
  if n <= 1 then
    return s
  end
  local half = n // 2
  return reverse(s:sub(half + 1)) .. reverse(s:sub(1, half))
end

local s = ""
for i = 1, 700 do
  s = s .. i .. "."
end
local t = s
for i = 1, 121 do
  t = reverse(t)
end
print(#t .. " " .. t:sub(1, 12) .. " " .. t:sub(-12))
