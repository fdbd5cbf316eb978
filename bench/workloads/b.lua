-- strings: 100,000 concatenations of one character, then a check of the result
s = ""
for _ = 1, 100000 do
    s = s .. "x"
end
t = ""
for _ = 1, 1000 do
    t = t .. "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
end
if s == "" then print("空") end
if s == t then print("済") else print("違") end
