#!/usr/bin/python3
"""Another program on a shared block: shm_peer.py read NAME prints the text
of /dev/shm/pinotaru-NAME (up to its NUL); shm_peer.py write NAME TEXT
stores TEXT there with a NUL after it."""
import sys

path = "/dev/shm/pinotaru-" + sys.argv[2]
if sys.argv[1] == "read":
    with open(path, "rb") as f:
        block = f.read()
    print("peer: %d bytes, %s" % (len(block), block.split(b"\0")[0].decode("cp932")), flush=True)
else:
    with open(path, "r+b") as f:
        f.write(sys.argv[3].encode("cp932") + b"\0")
