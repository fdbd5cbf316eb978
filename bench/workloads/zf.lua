-- stack machine: 80,000 RPN expressions of 11 tokens worked out on a global array by push and pop functions
stack = {}
height = 0

function push(value)
  stack[height] = value
  height = height + 1
end

function pop()
  height = height - 1
  return stack[height]
end

function run(expression)
  for token in expression:gmatch("[^ ]+") do
    if token == "+" then
      local b = pop()
      local a = pop()
      push(a + b)
    elseif token == "-" then
      local b = pop()
      local a = pop()
      push(a - b)
    elseif token == "*" then
      local b = pop()
      local a = pop()
      push(a * b)
    else
      push(tonumber(token))
    end
  end
  return pop()
end

local total = 0
for i = 1, 80000 do
  total = total + run(string.format("%d %d + %d * %d %d * -", i % 97, i % 7 + 1, i % 5 + 2, i % 11, i % 3 + 1))
end
print(total .. " " .. height)
