-- float maths: the Mandelbrot set in ASCII, 150 x 60 points of at most 200 iterations
local chars = ".:-=+*#%$"
for y = 0, 59 do
  local line = ""
  local ci = -1.25 + y * 2.5 / 60
  for x = 0, 149 do
    local cr = -2.2 + x * 3.2 / 150
    local zr, zi, n = 0, 0, 0
    while n < 200 and zr * zr + zi * zi <= 4 do
      local t = zr * zr - zi * zi + cr
      zi = 2 * zr * zi + ci
      zr = t
      n = n + 1
    end
    if n == 200 then
      line = line .. "@"
    else
      line = line .. chars:sub(n % 9 + 1, n % 9 + 1)
    end
  end
  print(line)
end
