# file handles: a 50 MB file of 1,000,000 lines copied line by line
import os
import tempfile

folder = tempfile.gettempdir()
source = os.path.join(folder, 'copy_in.txt')
target = os.path.join(folder, 'copy_out.txt')
# The input: 10,000 lines of 48 characters, written 100 times.
block = ''.join('record %05d: the quick brown fox jumps over it.\r\n' % i for i in range(1, 10001))
with open(source, 'w', newline='') as f:
    for _ in range(100):
        f.write(block)
# The copy.
lines = 0
with open(source, newline='') as fin, open(target, 'w', newline='') as fout:
    for line in fin:
        fout.write(line)
        lines = lines + 1
print(lines, os.path.getsize(target))
os.remove(source)
os.remove(target)
