-- loop: 1,000,000 additions to a variable
a = 0
for _ = 1, 1000000 do
    a = a + 1
end
print(a)
