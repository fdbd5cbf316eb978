-- recursion: Takeuchi's tak(22,16,8), its calls nested in its own arguments
local function tak(x, y, z)
  if y < x then
    return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
  end
  return z
end
print(tak(22, 16, 8))
