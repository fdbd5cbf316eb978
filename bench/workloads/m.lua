-- file handles: a 50 MB file of 1,000,000 lines copied line by line
local folder = os.getenv("TMPDIR") or "/tmp"
local source = folder .. "/copy_in.txt"
local target = folder .. "/copy_out.txt"
-- The input: 10,000 lines of 48 characters, written 100 times.
local parts = {}
for i = 1, 10000 do
  parts[#parts + 1] = string.format("record %05d: the quick brown fox jumps over it.\r\n", i)
end
local block = table.concat(parts)
local f = assert(io.open(source, "wb"))
for _ = 1, 100 do f:write(block) end
f:close()
-- The copy.
local lines = 0
local input = assert(io.open(source, "rb"))
local output = assert(io.open(target, "wb"))
for line in input:lines() do
  output:write(line, "\n")
  lines = lines + 1
end
input:close()
output:close()
local size = assert(io.open(target, "rb")):seek("end")
print(lines .. " " .. size)
os.remove(source)
os.remove(target)
