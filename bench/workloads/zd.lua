-- tokenizer: 50,000 lines of expressions read character by character, each character sorted by an if/elseif chain
local lines = {}
for i = 1, 50000 do
  lines[#lines + 1] = string.format("(x%d+%d)*y-%d/z;", i % 100, i * 7, i % 13)
end
local text = table.concat(lines, "\n")

local names, numbers, total, ops, brackets, ends = 0, 0, 0, 0, 0, 0
for line in text:gmatch("[^\n]+") do
  local word = ""
  for i = 1, #line do
    local c = line:sub(i, i)
    local symbol = true
    if c == "(" or c == ")" then
      brackets = brackets + 1
    elseif c == ";" then
      ends = ends + 1
    elseif c == "+" or c == "-" or c == "*" or c == "/" then
      ops = ops + 1
    else
      word = word .. c
      symbol = false
    end
    if symbol and word ~= "" then
      if word:byte(1) < 58 then
        numbers = numbers + 1
        total = total + tonumber(word)
      else
        names = names + 1
      end
      word = ""
    end
  end
end
print(names .. " " .. numbers .. " " .. total .. " " .. ops .. " " .. brackets .. " " .. ends)
