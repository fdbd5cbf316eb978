# Reference for the byte cipher, written apart from the C++ code: scrambles
# buffers of zero bytes (the key streams) and one small payload. Its output is
# hard-coded in tests/unit/system/cipher_test.cpp and file_mix_test.cpp.
N, M = 624, 397
class MT:
    def __init__(self):
        self.mt = [0]*N; self.index = N + 1
    def seed(self, s):
        self.mt[0] = s & 0x7FFFFFFF
        for i in range(1, N):
            self.mt[i] = (self.mt[i-1] & 0xFF) * 69069
            assert self.mt[i] < 2**32
        self.index = N
    def regen(self):
        mt = self.mt
        for kk in range(N):
            y = (mt[kk] & 0x80000000) | (mt[(kk+1) % N] & 0x7FFFFFFF)
            mt[kk] = mt[(kk+M) % N] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
        self.index = 0
    def rand(self):
        if self.index >= N:
            if self.index == N + 1: self.seed(47839257)
            self.regen()
        y = self.mt[self.index]; self.index += 1
        y ^= y >> 11; y ^= (y << 7) & 0x9D2C5680; y ^= (y << 15) & 0xEFC60000; y ^= y >> 18
        return (y & 0xFFFFFFFF) / 2**32
g = MT()
def scramble(data, key):
    g.seed(1813)
    if not key: key = 'ホbモリd47ぬ5Q?け'.encode('cp932')
    out = bytearray(data)
    for i in range(len(out)):
        out[i] ^= key[i % len(key)]
        out[i] ^= int(256 * g.rand())
    return bytes(out)
ck = '#ねこ%みち＊?>>>'.encode('cp932')
sk = '雪灯7kpQWE5#?8灯92ホgHミX~?ロ'.encode('cp932')
for name, key in (('container', ck), ('save', sk), ('default', b'')):
    ks = scramble(bytes(1300), key)
    print(name, 'first32', ks[:32].hex())
    print(name, '620..651', ks[620:652].hex())
    print(name, '1240..1271', ks[1240:1272].hex())
import zlib
print('crc container', hex(zlib.crc32(scramble(bytes(1300), ck))))
# a small payload scrambled, for the container fixture
print('hello scrambled', scramble(b'Hello, fMix!\x00tail', ck).hex())
