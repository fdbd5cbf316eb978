-- float maths: Simpson's rule over exp, sin and sqrt in a function of five arguments with locals, 10 integrals of 60,000 steps
local function simpson(a, b, n, k, w)
  local h = (b - a) / n
  local s = math.exp(-k * a * a) * math.sin(w * a) + math.sqrt(a) + math.exp(-k * b * b) * math.sin(w * b) + math.sqrt(b)
  for i = 1, n - 1 do
    local x = a + i * h
    local f = math.exp(-k * x * x) * math.sin(w * x) + math.sqrt(x)
    if i % 2 == 1 then
      s = s + 4 * f
    else
      s = s + 2 * f
    end
  end
  return s * h / 3
end

for j = 1, 10 do
  local r = simpson(0, 2, 60000, j / 10, j)
  print(j .. " " .. math.floor(r * 1000000))
end
