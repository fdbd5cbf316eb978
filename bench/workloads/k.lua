-- arrays: the primes below 1,000,000 by the sieve of Eratosthenes, with while loops
local n = 1000000
local flags = {}
for i = 0, n do flags[i] = 1 end
flags[0] = 0
flags[1] = 0
local i = 2
while i * i <= n do
  if flags[i] == 1 then
    local j = i * i
    while j <= n do
      flags[j] = 0
      j = j + i
    end
  end
  i = i + 1
end
local count, last = 0, 0
for k = 0, n do
  if flags[k] == 1 then
    count = count + 1
    last = k
  end
end
print(count .. " " .. last)
