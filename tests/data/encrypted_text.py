# An encrypted text file written apart from the C++ code, from the file
# format alone: the text's length (u32, little-endian) and its Shift_JIS
# bytes, XORed byte by byte with the encrypt-and-save key (repeating) and
# with the top 8 bits of the next output of the cipher's Mersenne Twister,
# which is seeded with 1813 for every file.
#
# Usage: python3 encrypted_text.py OUT   (writes encrypted_text.dat's bytes)
# tests/unit/system/packing_test.cpp rebuilds the same text and decrypts
# the committed encrypted_text.dat.
import struct
import sys


class Twister:
    N, M = 624, 397

    def __init__(self, seed):
        # This cipher's own seeding: each word from the low byte of the one
        # before, times 69069.
        self.state = [seed & 0x7FFFFFFF]
        for _ in range(1, self.N):
            self.state.append((self.state[-1] & 0xFF) * 69069)
        self.pos = self.N

    def _twist(self):
        s = self.state
        for k in range(self.N):
            y = (s[k] & 0x80000000) | (s[(k + 1) % self.N] & 0x7FFFFFFF)
            s[k] = s[(k + self.M) % self.N] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
        self.pos = 0

    def next32(self):
        if self.pos >= self.N:
            self._twist()
        y = self.state[self.pos]
        self.pos += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y & 0xFFFFFFFF


KEY = '雪灯7kpQWE5#?8灯92ホgHミX~?ロ'.encode('cp932')


def encrypt(text_bytes):
    if not text_bytes:
        return b''
    plain = struct.pack('<I', len(text_bytes)) + text_bytes
    gen = Twister(1813)
    return bytes(b ^ KEY[i % len(KEY)] ^ (gen.next32() >> 24) for i, b in enumerate(plain))


def sample_text():
    return ('表ソ' + 'チ形義ア\r\n' * 100 + '終わり').encode('cp932')


if __name__ == '__main__':
    assert len(KEY) == 29
    with open(sys.argv[1], 'wb') as f:
        f.write(encrypt(sample_text()))
