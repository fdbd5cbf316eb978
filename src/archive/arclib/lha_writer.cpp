#include "archive/arclib/lha_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

#include "archive/arclib/arc_errors.h"
#include "textdata/digest.h"

namespace pino::arclib {
namespace {

// lh5: an 8 KB window, matches of 3 to 256 bytes.
constexpr int kWindow = 8192;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
// Codes: 256 literals, then one per match length.
constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // 510
constexpr int kNT = 19;                               // code-length codes
constexpr int kNP = 14;                               // position codes (window bits + 1)
constexpr int kCBit = 9;
constexpr int kTBit = 5;
constexpr int kPBit = 4;
constexpr int kMaxBits = 16;
constexpr size_t kBlockCodes = 65535;  // a block counts its codes in 16 bits
constexpr int kHashBits = 15;
constexpr int kMaxChain = 256;

class BitWriter {
 public:
  void Put(int bits, uint32_t value) {
    for (int i = bits - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++count_ == 8) {
        out_ += static_cast<char>(acc_);
        acc_ = 0;
        count_ = 0;
      }
    }
  }
  std::string Finish() {
    if (count_ > 0) Put(8 - count_, 0);
    return std::move(out_);
  }

 private:
  std::string out_;
  uint8_t acc_ = 0;
  int count_ = 0;
};

struct Code {
  std::vector<uint8_t> len;
  std::vector<uint16_t> code;
  int used = 0;  // symbols with a frequency
  int root = 0;  // the symbol when only one is used
};

// A Huffman code of at most 16 bits for the frequencies; canonical codes
// (shorter first, then by symbol), as the decoder rebuilds them from the
// lengths.
Code MakeCode(const std::vector<uint32_t>& freq) {
  const int n = static_cast<int>(freq.size());
  Code c;
  c.len.assign(n, 0);
  c.code.assign(n, 0);
  std::vector<int> symbols;
  for (int i = 0; i < n; ++i) {
    if (freq[i] > 0) symbols.push_back(i);
  }
  c.used = static_cast<int>(symbols.size());
  if (c.used == 1) c.root = symbols[0];
  if (c.used < 2) return c;

  // The tree: leaves 0..n-1, inner nodes after them.
  std::vector<int> parent(2 * n, -1);
  using Node = std::pair<uint64_t, int>;
  std::priority_queue<Node, std::vector<Node>, std::greater<Node>> heap;
  for (int s : symbols) heap.push({freq[s], s});
  int next = n;
  while (heap.size() > 1) {
    const Node a = heap.top();
    heap.pop();
    const Node b = heap.top();
    heap.pop();
    parent[a.second] = next;
    parent[b.second] = next;
    heap.push({a.first + b.first, next});
    ++next;
  }
  int lenCount[kMaxBits + 1] = {};
  for (int s : symbols) {
    int depth = 0;
    for (int p = s; parent[p] >= 0; p = parent[p]) ++depth;
    ++lenCount[std::min(depth, kMaxBits)];
  }
  // Depths past 16 were cut to 16, which overfills the code space: move
  // leaves down until the lengths describe a complete code again.
  uint32_t cum = 0;
  for (int i = 1; i <= kMaxBits; ++i) cum += static_cast<uint32_t>(lenCount[i]) << (kMaxBits - i);
  while (cum != (1u << kMaxBits)) {
    --lenCount[kMaxBits];
    for (int i = kMaxBits - 1; i > 0; --i) {
      if (lenCount[i] != 0) {
        --lenCount[i];
        lenCount[i + 1] += 2;
        break;
      }
    }
    --cum;
  }
  // The shortest lengths go to the most frequent symbols.
  std::stable_sort(symbols.begin(), symbols.end(), [&](int a, int b) { return freq[a] > freq[b]; });
  size_t at = 0;
  for (int i = 1; i <= kMaxBits; ++i) {
    for (int k = 0; k < lenCount[i]; ++k) c.len[symbols[at++]] = static_cast<uint8_t>(i);
  }
  uint16_t start[kMaxBits + 2] = {};
  int count[kMaxBits + 1] = {};
  for (int i = 0; i < n; ++i) ++count[c.len[i]];
  for (int i = 1; i <= kMaxBits; ++i) start[i + 1] = static_cast<uint16_t>((start[i] + count[i]) << 1);
  for (int i = 0; i < n; ++i) {
    if (c.len[i] > 0) c.code[i] = start[c.len[i]]++;
  }
  return c;
}

struct Token {
  uint16_t c;  // literal, or 256 + length - 3
  uint16_t p;  // distance - 1 for a match
};

int BitLength(uint32_t v) {
  int n = 0;
  while (v != 0) {
    v >>= 1;
    ++n;
  }
  return n;
}

// The lengths of the position or code-length code: 3 bits up to 6, longer
// ones as 7 plus a run of ones; after the third length of the code-length
// code, 2 bits count zero lengths skipped.
void WritePtLen(BitWriter& out, const Code& code, int nbit, int special) {
  int n = static_cast<int>(code.len.size());
  while (n > 0 && code.len[n - 1] == 0) --n;
  out.Put(nbit, static_cast<uint32_t>(n));
  int i = 0;
  while (i < n) {
    const int k = code.len[i++];
    if (k <= 6) {
      out.Put(3, static_cast<uint32_t>(k));
    } else {
      out.Put(k - 3, (1u << (k - 3)) - 2);
    }
    if (i == special) {
      while (i < 6 && code.len[i] == 0) ++i;
      out.Put(2, static_cast<uint32_t>((i - 3) & 3));
    }
  }
}

// The code-length code's symbols for the literal/length lengths: 0 one
// zero, 1 a run of 3-18 zeros, 2 a run of 20 or more, k + 2 length k.
template <class Emit>
void WalkCLen(const Code& c, Emit emit) {
  int n = kNC;
  while (n > 0 && c.len[n - 1] == 0) --n;
  int i = 0;
  while (i < n) {
    const int k = c.len[i++];
    if (k != 0) {
      emit(k + 2, -1);
      continue;
    }
    int count = 1;
    while (i < n && c.len[i] == 0) {
      ++i;
      ++count;
    }
    if (count <= 2) {
      for (int j = 0; j < count; ++j) emit(0, -1);
    } else if (count <= 18) {
      emit(1, count - 3);
    } else if (count == 19) {
      emit(0, -1);
      emit(1, 15);
    } else {
      emit(2, count - 20);
    }
  }
}

void SendBlock(BitWriter& out, const std::vector<Token>& tokens) {
  std::vector<uint32_t> cFreq(kNC, 0);
  std::vector<uint32_t> pFreq(kNP, 0);
  for (const Token& t : tokens) {
    ++cFreq[t.c];
    if (t.c >= 256) ++pFreq[BitLength(t.p)];
  }
  const Code c = MakeCode(cFreq);
  out.Put(16, static_cast<uint32_t>(tokens.size()));
  if (c.used >= 2) {
    std::vector<uint32_t> tFreq(kNT, 0);
    WalkCLen(c, [&](int sym, int) { ++tFreq[sym]; });
    const Code t = MakeCode(tFreq);
    if (t.used >= 2) {
      WritePtLen(out, t, kTBit, 3);
    } else {
      out.Put(kTBit, 0);
      out.Put(kTBit, static_cast<uint32_t>(t.root));
    }
    int n = kNC;
    while (n > 0 && c.len[n - 1] == 0) --n;
    out.Put(kCBit, static_cast<uint32_t>(n));
    WalkCLen(c, [&](int sym, int extra) {
      out.Put(t.len[sym], t.code[sym]);
      if (sym == 1) out.Put(4, static_cast<uint32_t>(extra));
      if (sym == 2) out.Put(kCBit, static_cast<uint32_t>(extra));
    });
  } else {
    out.Put(kTBit, 0);
    out.Put(kTBit, 0);
    out.Put(kCBit, 0);
    out.Put(kCBit, static_cast<uint32_t>(c.root));
  }
  const Code p = MakeCode(pFreq);
  if (p.used >= 2) {
    WritePtLen(out, p, kPBit, -1);
  } else {
    out.Put(kPBit, 0);
    out.Put(kPBit, static_cast<uint32_t>(p.root));
  }
  for (const Token& tok : tokens) {
    out.Put(c.len[tok.c], c.code[tok.c]);
    if (tok.c >= 256) {
      const int bits = BitLength(tok.p);
      out.Put(p.len[bits], p.code[bits]);
      if (bits > 1) out.Put(bits - 1, tok.p & ((1u << (bits - 1)) - 1));
    }
  }
}

}  // namespace

std::string Lh5Compress(std::string_view data) {
  BitWriter out;
  std::vector<Token> tokens;
  tokens.reserve(kBlockCodes);
  const size_t size = data.size();
  const auto* d = reinterpret_cast<const uint8_t*>(data.data());
  std::vector<int32_t> head(1u << kHashBits, -1);
  std::vector<int32_t> prev(kWindow, -1);
  auto hashAt = [&](size_t i) {
    return ((static_cast<uint32_t>(d[i]) << 10) ^ (static_cast<uint32_t>(d[i + 1]) << 5) ^ d[i + 2]) &
           ((1u << kHashBits) - 1);
  };
  auto insert = [&](size_t i) {
    if (i + kMinMatch > size) return;
    const uint32_t h = hashAt(i);
    prev[i % kWindow] = head[h];
    head[h] = static_cast<int32_t>(i);
  };
  auto emit = [&](Token t) {
    tokens.push_back(t);
    if (tokens.size() == kBlockCodes) {
      SendBlock(out, tokens);
      tokens.clear();
    }
  };
  size_t i = 0;
  while (i < size) {
    size_t bestLen = 0;
    size_t bestDist = 0;
    if (i + kMinMatch <= size) {
      const size_t limit = std::min<size_t>(kMaxMatch, size - i);
      int32_t cand = head[hashAt(i)];
      for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
        const size_t dist = i - static_cast<size_t>(cand);
        if (dist > static_cast<size_t>(kWindow)) break;
        size_t len = 0;
        while (len < limit && d[cand + len] == d[i + len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestDist = dist;
          if (len == limit) break;
        }
        const int32_t older = prev[static_cast<size_t>(cand) % kWindow];
        // The ring slot may have been reused by a newer position.
        if (older >= cand) break;
        cand = older;
      }
    }
    if (bestLen >= static_cast<size_t>(kMinMatch)) {
      emit({static_cast<uint16_t>(256 + bestLen - kMinMatch), static_cast<uint16_t>(bestDist - 1)});
      for (size_t k = 0; k < bestLen; ++k) insert(i + k);
      i += bestLen;
    } else {
      emit({d[i], 0});
      insert(i);
      ++i;
    }
  }
  if (!tokens.empty()) SendBlock(out, tokens);
  return out.Finish();
}

namespace {

void PutU16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

class LhaSink : public ArchiveSink {
 public:
  LhaSink(int fd, bool forceLh5) : fd_(fd), forceLh5_(forceLh5) {}

  void Add(const WriteEntry& e, const std::string& data) override {
    if (e.dir) return;  // LHA archives here hold files only
    if (data.size() > UINT32_MAX) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, e.name));
    std::string packed;
    const char* method = "-lh0-";
    if (!data.empty()) {
      packed = Lh5Compress(data);
      if (forceLh5_ || packed.size() < data.size()) {
        method = "-lh5-";
      } else {
        packed.clear();
      }
    }
    const std::string& body = method[3] == '5' ? packed : data;
    const size_t slash = e.name.rfind('/');
    const std::string file = slash == std::string::npos ? e.name : e.name.substr(slash + 1);
    std::string folder;
    if (slash != std::string::npos) {
      folder = e.name.substr(0, slash + 1);
      std::replace(folder.begin(), folder.end(), '/', '\xFF');
    }
    std::string h;
    PutU16(h, 0);  // the header's size, set below
    h += method;
    PutU32(h, static_cast<uint32_t>(body.size()));
    PutU32(h, static_cast<uint32_t>(data.size()));
    PutU32(h, static_cast<uint32_t>(e.mtime));
    h += '\x20';  // attribute: archive
    h += '\x02';  // header level
    PutU16(h, Crc16Of(data));
    h += 'M';
    // Extensions: each announced by the size field before it.
    PutU16(h, 5);
    h += '\x00';
    const size_t crcAt = h.size();
    PutU16(h, 0);
    PutU16(h, static_cast<uint32_t>(3 + file.size()));
    h += '\x01';
    h += file;
    if (!folder.empty()) {
      PutU16(h, static_cast<uint32_t>(3 + folder.size()));
      h += '\x02';
      h += folder;
    }
    PutU16(h, 0);
    // A size with a zero low byte would read as the end mark: pad it.
    if ((h.size() & 0xFF) == 0) h += '\0';
    if (h.size() > 0xFFFF) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, e.name));
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>(h.size() >> 8);
    const uint16_t crc = Crc16Of(h);
    h[crcAt] = static_cast<char>(crc & 0xFF);
    h[crcAt + 1] = static_cast<char>(crc >> 8);
    Write(h);
    Write(body);
  }

  void Finish() override { Write(std::string(1, '\0')); }

 private:
  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, ""));
      done += static_cast<size_t>(n);
    }
  }
  int fd_;
  bool forceLh5_;
};

}  // namespace

std::unique_ptr<ArchiveSink> MakeLhaSink(int fd, bool forceLh5) { return std::make_unique<LhaSink>(fd, forceLh5); }

}  // namespace pino::arclib
