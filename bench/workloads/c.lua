-- calls: a function called 100,000 times, each call adding 1 to a variable
function add()
    x = x + 1
end

x = 0
for _ = 1, 100000 do
    add()
end
print(x)
