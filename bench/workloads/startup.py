# start-up: a script that only prints one line
print("始")
