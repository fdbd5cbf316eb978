# arrays: the primes below 1,000,000 by the sieve of Eratosthenes, with while loops
n = 1000000
flags = [1] * (n + 1)
flags[0] = 0
flags[1] = 0
i = 2
while i * i <= n:
    if flags[i] == 1:
        j = i * i
        while j <= n:
            flags[j] = 0
            j = j + i
    i = i + 1
count = 0
last = 0
for k in range(n + 1):
    if flags[k] == 1:
        count = count + 1
        last = k
print(count, last)
