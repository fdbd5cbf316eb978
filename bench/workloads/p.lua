-- command form: a user function with three arguments and locals, called 100,000 times
local function distance(start, finish, step)
  local span = finish - start
  return span // step
end
local total = 0
for i = 1, 100000 do
  total = total + distance(i, i * 3, 2)
end
print(total)
