# strings: 100,000 concatenations of one character, then a check of the result
s = ""
for _ in range(100000):
    s = s + "x"
t = ""
for _ in range(1000):
    t = t + "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
if s == "":
    print("空")
print("済" if s == t else "違")
