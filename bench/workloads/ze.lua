-- replace in a loop: rot13 of a 182-character text, 16,001 times, by 26 replacements with gsub and a change to lower case each time
local lower = "abcdefghijklmnopqrstuvwxyz"
local rotated = "NOPQRSTUVWXYZABCDEFGHIJKLM"
local s = "the quick brown fox jumps over the lazy dog while five boxing wizards jump quickly and a sphinx of black quartz judges my vow of pack my box with five dozen liquor jugs and fine wine"
for r = 1, 16001 do
  for k = 1, 26 do
    s = s:gsub(lower:sub(k, k), rotated:sub(k, k))
  end
  s = s:lower()
end
print(#s .. " " .. s)
