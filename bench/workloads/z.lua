-- text recursion: the moves of the towers of Hanoi for 18 discs, returned as one text by a function calling itself
local function hanoi(n, source, via, target)
  if n == 0 then
    return ""
  end
  return hanoi(n - 1, source, target, via) .. source .. target .. " " .. hanoi(n - 1, via, source, target)
end

local moves = hanoi(18, "A", "B", "C")
print(#moves .. " " .. moves:sub(1, 23) .. " " .. moves:sub(-23))
