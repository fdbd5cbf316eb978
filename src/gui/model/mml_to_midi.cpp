#include "gui/model/mml_to_midi.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

constexpr int kTicksPerQuarter = 480;
constexpr int kWholeTicks = 4 * kTicksPerQuarter;
constexpr int kMaxParts = 16;
constexpr int kMaxLoopDepth = 8;
// Ticks of a part must fit one variable-length quantity (four bytes).
constexpr int64_t kMaxTick = 0x0FFFFFFF;
// Elements played after loop expansion. Loops of rests or of commands write
// nothing, so the size limit alone would not stop "[[[[[[[[r]999]999]…";
// a real tune of the largest size plays far fewer elements than this.
constexpr int64_t kMaxSteps = int64_t{1} << 24;
// Digits beyond this only tell that a number is out of range.
constexpr int kNumberCeiling = 1000000000;
constexpr size_t kHeaderBytes = 14;
constexpr size_t kChunkHeaderBytes = 8;

// Where an element starts in the text.
struct TextPos {
  int line = 1;
  int column = 1;
};

// A conversion failure: the position and the reason.
struct MmlError {
  TextPos pos;
  std::string reason;
};

std::string Quoted(std::string_view s) {
  std::string out(1, '"');
  out.append(s);
  out += '"';
  return out;
}

// ---- Reading characters --------------------------------------------------

// One character of the text after blanks, line breaks, "|" and comments are
// dropped: full-width letters and digits and the katakana note names are
// mapped to their ASCII letter (lower case); a character outside the
// grammar is kept as 0 with its bytes for the message.
struct Sym {
  char c = 0;
  TextPos pos;
  std::string_view raw;
};

// The characters the grammar uses (letters in lower case).
bool IsGrammarChar(char c) {
  if ((c >= 'a' && c <= 'g') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case 'r': case 'o': case 'l': case 't': case 'v': case 'q':
    case '+': case '#': case '-': case '.': case '^': case '&':
    case '<': case '>': case '@': case '[': case ']': case ':': case ';':
      return true;
    default:
      return false;
  }
}

// Reads the text one symbol at a time (the parser needs one symbol of
// look-ahead; a copy of the whole text as symbols would only cost memory).
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) { Advance(); }

  bool AtEnd() const { return atEnd_; }
  // The next symbol's character (0 at the end or for a foreign character).
  char Peek() const { return atEnd_ ? 0 : cur_.c; }
  const Sym& Current() const { return cur_; }
  Sym Take() {
    Sym s = cur_;
    last_ = s.pos;
    Advance();
    return s;
  }
  // Where the last symbol taken stands.
  TextPos LastPos() const { return last_; }
  size_t BytesLeft() const { return text_.size() - i_; }

 private:
  void Advance() {
    const std::string_view text = text_;
    size_t& i = i_;
    TextPos& pos = pos_;
    while (i < text.size()) {
      const unsigned char b = static_cast<unsigned char>(text[i]);
      if (b == '\r' || b == '\n') {
        i += (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        ++pos.line;
        pos.column = 1;
        continue;
      }
      const size_t len = CharLen(text, i);
      Sym s;
      s.pos = pos;
      s.raw = text.substr(i, len);
      size_t used = len;
      if (len == 1) {
        if (b == ' ' || b == '\t' || b == '|') {
          ++i;
          ++pos.column;
          continue;
        }
        if (b == '/' && i + 1 < text.size() && text[i + 1] == '/') {
          // A comment: everything up to the line break (which still counts).
          while (i < text.size() && text[i] != '\r' && text[i] != '\n') i += CharLen(text, i);
          continue;
        }
        s.c = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
      } else {
        const unsigned code = (static_cast<unsigned>(b) << 8) | static_cast<unsigned char>(text[i + 1]);
        if (code == 0x8140) {  // the full-width blank
          i += 2;
          ++pos.column;
          continue;
        } else if (code >= 0x824F && code <= 0x8258) {
          s.c = static_cast<char>('0' + (code - 0x824F));
        } else if (code >= 0x8260 && code <= 0x8279) {
          s.c = static_cast<char>('a' + (code - 0x8260));
        } else if (code >= 0x8281 && code <= 0x829A) {
          s.c = static_cast<char>('a' + (code - 0x8281));
        } else if (code == 0x8368) {  // ド
          s.c = 'c';
        } else if (code == 0x838C) {  // レ
          s.c = 'd';
        } else if (code == 0x837E) {  // ミ
          s.c = 'e';
        } else if (code == 0x835C) {  // ソ
          s.c = 'g';
        } else if (code == 0x8389) {  // ラ
          s.c = 'a';
        } else if (code == 0x8356) {  // シ
          s.c = 'b';
        } else if (code == 0x8393) {  // ン
          s.c = 'r';
        } else if (code == 0x8374 && i + 3 < text.size() && static_cast<unsigned char>(text[i + 2]) == 0x83 &&
                   static_cast<unsigned char>(text[i + 3]) == 0x40) {  // フ followed by ァ
          s.c = 'f';
          s.raw = text.substr(i, 4);
          used = 4;
          ++pos.column;  // ファ is two characters
        }
      }
      if (!IsGrammarChar(s.c)) s.c = 0;
      i += used;
      ++pos.column;
      cur_ = s;
      return;
    }
    atEnd_ = true;
    cur_ = Sym{};
  }

  std::string_view text_;
  size_t i_ = 0;
  TextPos pos_;
  Sym cur_;
  TextPos last_;
  bool atEnd_ = false;
};

// ---- Parsing -------------------------------------------------------------

enum class Op : uint8_t {
  Note, Rest, Octave, OctaveUp, OctaveDown, Length, Tempo, Velocity, Gate, Program, LoopBegin, LoopEnd, LoopBreak
};

// A length as written: 1/n of a whole note (n = 0: the default length) and
// its dots.
struct Len {
  int n = 0;
  int dots = 0;
};

struct Elem {
  Op op{};
  int value = 0;       // the number, or a note's semitone within the octave
  int jump = 0;        // loops: the partner's index; ":" its loop's end
  uint32_t lenBegin = 0, lenCount = 0;  // notes, rests, l: lengths to add up
  TextPos pos;
};

struct Part {
  std::vector<Elem> elems;
  std::vector<Len> lens;
};

int Semitone(char letter) {
  switch (letter) {
    case 'c': return 0;
    case 'd': return 2;
    case 'e': return 4;
    case 'f': return 5;
    case 'g': return 7;
    case 'a': return 9;
    default: return 11;  // 'b'
  }
}

bool IsNoteLetter(char c) { return c >= 'a' && c <= 'g'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Parser {
 public:
  explicit Parser(Lexer& lex) : lex_(lex) {}

  // Splits the text into parts; false with err set at the first fault.
  bool Run(std::vector<Part>& parts, MmlError& err) {
    if (lex_.AtEnd()) return true;  // an empty tune has no parts
    NewPart(parts);
    std::vector<size_t> open;  // indexes of the open "[" of this part
    while (!lex_.AtEnd()) {
      const Sym& sym = lex_.Current();
      Part& part = parts.back();
      if (sym.c == ';') {
        if (!open.empty()) return Fail(part.elems[open.back()].pos, "\"[\"に対応する\"]\"がありません。", err);
        if (static_cast<int>(parts.size()) == kMaxParts) return Fail(sym.pos, "パートは16までです。", err);
        lex_.Take();
        NewPart(parts);
        continue;
      }
      if (!ParseElement(part, open, err)) return false;
    }
    if (!open.empty()) return Fail(parts.back().elems[open.back()].pos, "\"[\"に対応する\"]\"がありません。", err);
    return true;
  }

 private:
  bool Fail(TextPos pos, std::string reason, MmlError& err) {
    err.pos = pos;
    err.reason = std::move(reason);
    return false;
  }
  bool FailChar(const Sym& sym, MmlError& err) {
    if (sym.c == 0) return Fail(sym.pos, Quoted(sym.raw) + "は、MMLで使えない文字です。", err);
    return Fail(sym.pos, Quoted(sym.raw) + "は、ここでは使えません。", err);
  }

  char Peek() const { return lex_.Peek(); }

  // Most elements take two bytes or more of text; reserving for that spares
  // the copies of a growing vector on long tunes.
  void NewPart(std::vector<Part>& parts) {
    parts.emplace_back();
    parts.back().elems.reserve(std::min<size_t>(lex_.BytesLeft() / 2 + 1, size_t{1} << 20));
  }

  // Every element is played at least once, so a text of more elements than
  // a tune may play fails here, before it takes the memory.
  bool Count(TextPos pos, MmlError& err) {
    if (++count_ <= kMaxSteps) return true;
    return Fail(pos, "曲が長すぎます。", err);
  }

  // Reads a run of digits; false when there is none.
  bool ReadNumber(int& value) {
    if (!IsDigit(Peek())) return false;
    int64_t v = 0;
    while (IsDigit(Peek())) {
      v = std::min<int64_t>(v * 10 + (lex_.Take().c - '0'), kNumberCeiling);
    }
    value = static_cast<int>(v);
    return true;
  }

  // An optional length and its dots.
  bool ReadLen(Len& len, const Sym& at, MmlError& err) {
    int n = 0;
    if (ReadNumber(n)) {
      if (n < 1 || n > kWholeTicks) return Fail(at.pos, "音の長さは、1から1920までです。", err);
      len.n = n;
    }
    while (Peek() == '.') {
      lex_.Take();
      len.dots = std::min(len.dots + 1, 64);
    }
    return true;
  }

  bool ReadRange(int lo, int hi, const Sym& at, int& value, MmlError& err) {
    if (!ReadNumber(value) || value < lo || value > hi) {
      return Fail(at.pos,
                  Quoted(at.raw) + "の数は、" + std::to_string(lo) + "から" + std::to_string(hi) + "までです。", err);
    }
    return true;
  }

  // Reads the accidentals after a note letter; the semitone within the
  // octave (it may fall outside 0-11: "c-" is the b below).
  int ReadAccidentals(char letter) {
    int semi = Semitone(letter);
    for (;;) {
      const char c = Peek();
      if (c == '+' || c == '#') {
        ++semi;
      } else if (c == '-') {
        --semi;
      } else {
        break;
      }
      semi = std::clamp(semi, -1000, 1000);  // "c++++…" only has to stay out of range
      lex_.Take();
    }
    return semi;
  }

  bool AddLen(Part& part, Elem& e, Len len, TextPos pos, MmlError& err) {
    if (!Count(pos, err)) return false;
    if (e.lenCount == 0) e.lenBegin = static_cast<uint32_t>(part.lens.size());
    part.lens.push_back(len);
    ++e.lenCount;
    return true;
  }

  // A note or a rest with what joins it: "^" lengths and "&" notes.
  bool ParseSounding(Part& part, MmlError& err) {
    const Sym head = lex_.Take();
    Elem e;
    e.pos = head.pos;
    const bool isNote = head.c != 'r';
    e.op = isNote ? Op::Note : Op::Rest;
    if (isNote) e.value = ReadAccidentals(head.c);
    Len len;
    if (!ReadLen(len, head, err) || !AddLen(part, e, len, head.pos, err)) return false;
    for (;;) {
      const char c = Peek();
      if (c == '^') {
        const Sym tie = lex_.Take();
        Len more;
        if (!ReadLen(more, tie, err) || !AddLen(part, e, more, tie.pos, err)) return false;
      } else if (c == '&') {
        const Sym amp = lex_.Take();
        if (!isNote) return Fail(amp.pos, "\"&\"の前に音がありません。", err);
        if (!IsNoteLetter(Peek())) return Fail(amp.pos, "\"&\"の後ろに同じ高さの音がありません。", err);
        const Sym next = lex_.Take();
        if (ReadAccidentals(next.c) != e.value) return Fail(amp.pos, "\"&\"の後ろに同じ高さの音がありません。", err);
        Len more;
        if (!ReadLen(more, next, err) || !AddLen(part, e, more, next.pos, err)) return false;
      } else {
        break;
      }
    }
    if (!Count(e.pos, err)) return false;
    part.elems.push_back(e);
    return true;
  }

  bool ParseElement(Part& part, std::vector<size_t>& open, MmlError& err) {
    const char c = lex_.Peek();
    if (IsNoteLetter(c) || c == 'r') return ParseSounding(part, err);
    const Sym sym = lex_.Take();
    Elem e;
    e.pos = sym.pos;
    switch (c) {
      case 'o':
        e.op = Op::Octave;
        if (!ReadRange(0, 9, sym, e.value, err)) return false;
        break;
      case '>':
        e.op = Op::OctaveUp;
        break;
      case '<':
        e.op = Op::OctaveDown;
        break;
      case 'l': {
        e.op = Op::Length;
        Len len;
        if (!ReadRange(1, kWholeTicks, sym, len.n, err)) return false;
        while (Peek() == '.') {
          lex_.Take();
          len.dots = std::min(len.dots + 1, 64);
        }
        if (!AddLen(part, e, len, sym.pos, err)) return false;
        break;
      }
      case 't':
        e.op = Op::Tempo;
        if (!ReadRange(4, 999, sym, e.value, err)) return false;
        break;
      case 'v':
        e.op = Op::Velocity;
        if (!ReadRange(0, 127, sym, e.value, err)) return false;
        break;
      case 'q':
        e.op = Op::Gate;
        if (!ReadRange(1, 8, sym, e.value, err)) return false;
        break;
      case '@':
        e.op = Op::Program;
        if (!ReadRange(0, 127, sym, e.value, err)) return false;
        break;
      case '[':
        if (static_cast<int>(open.size()) == kMaxLoopDepth) return Fail(sym.pos, "ループの入れ子は8重までです。", err);
        e.op = Op::LoopBegin;
        open.push_back(part.elems.size());
        break;
      case ']': {
        if (open.empty()) return Fail(sym.pos, "\"]\"に対応する\"[\"がありません。", err);
        e.op = Op::LoopEnd;
        e.value = 2;
        if (IsDigit(Peek()) && !ReadRange(1, 999, sym, e.value, err)) return false;
        const size_t begin = open.back();
        open.pop_back();
        const int end = static_cast<int>(part.elems.size());
        e.jump = static_cast<int>(begin);
        part.elems[begin].jump = end;
        part.elems[begin].value = e.value;
        // The ":" of this loop learn where it ends.
        for (size_t k = begin + 1; k < part.elems.size(); ++k) {
          Elem& inner = part.elems[k];
          if (inner.op == Op::LoopBreak && inner.jump == -static_cast<int>(begin) - 1) inner.jump = end;
        }
        break;
      }
      case ':':
        if (open.empty()) return Fail(sym.pos, "\":\"がループの外にあります。", err);
        e.op = Op::LoopBreak;
        e.jump = -static_cast<int>(open.back()) - 1;  // until its "]" is read
        break;
      case '^':
        return Fail(sym.pos, "\"^\"の前に音も休符もありません。", err);
      case '&':
        return Fail(sym.pos, "\"&\"の前に音がありません。", err);
      default:
        return FailChar(sym, err);
    }
    if (!Count(e.pos, err)) return false;
    part.elems.push_back(e);
    return true;
  }

  Lexer& lex_;
  int64_t count_ = 0;
};

// ---- Playing a part into its track ---------------------------------------

void PutVlq(std::string& out, uint32_t v) {
  char buf[4];
  int n = 0;
  buf[n++] = static_cast<char>(v & 0x7F);
  while ((v >>= 7) != 0) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
  while (n > 0) out += buf[--n];
}

int VlqSize(uint32_t v) {
  int n = 1;
  while ((v >>= 7) != 0) ++n;
  return n;
}

void PutBe32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

struct TempoEvent {
  int64_t tick;
  uint32_t microsPerQuarter;
};

// Plays every part, writing the track bodies; keeps count of the bytes the
// whole file will take so that no step grows it past the limit.
class Player {
 public:
  explicit Player(size_t baseBytes) : bytes_(baseBytes) {}

  bool PlayPart(const Part& part, int channel, std::string& track, int64_t& endTick, MmlError& err) {
    track_ = &track;
    channel_ = channel;
    tick_ = 0;
    lastTick_ = 0;
    offPending_ = false;
    int64_t octave = 4;
    int64_t defaultTicks = kTicksPerQuarter;
    int velocity = 100;
    int gate = 8;
    struct Loop {
      size_t begin;
      int pass;
      int count;
    };
    std::vector<Loop> loops;
    const auto& elems = part.elems;
    size_t i = 0;
    while (i < elems.size()) {
      const Elem& e = elems[i];
      if (++steps_ > kMaxSteps) return TooLong(e, err);
      switch (e.op) {
        case Op::Note:
        case Op::Rest: {
          int64_t length = 0;
          for (uint32_t k = 0; k < e.lenCount; ++k) length += Resolve(part.lens[e.lenBegin + k], defaultTicks);
          if (e.op == Op::Note) {
            const int64_t key = 12 * (octave + 1) + e.value;
            if (key < 0 || key > 127) {
              err.pos = e.pos;
              err.reason = "音の高さ" + std::to_string(key) + "は、0から127の外です。";
              return false;
            }
            const char on[] = {static_cast<char>(0x90 | channel_), static_cast<char>(key), static_cast<char>(velocity)};
            if (!Emit(e, {on[0], on[1], on[2]}, err)) return false;
            offPending_ = true;
            offTick_ = tick_ + std::max<int64_t>(1, length * gate / 8);
            offKey_ = static_cast<int>(key);
          }
          tick_ += length;
          if (tick_ > kMaxTick) return TooLong(e, err);
          break;
        }
        case Op::Octave:
          octave = e.value;
          break;
        case Op::OctaveUp:
          ++octave;
          break;
        case Op::OctaveDown:
          --octave;
          break;
        case Op::Length:
          defaultTicks = Resolve(part.lens[e.lenBegin], defaultTicks);
          break;
        case Op::Tempo:
          // The conductor's events are written last; count their least size.
          if (!Grow(7, e, err)) return false;
          tempos_.push_back({tick_, static_cast<uint32_t>(60000000 / e.value)});
          break;
        case Op::Velocity:
          velocity = e.value;
          break;
        case Op::Gate:
          gate = e.value;
          break;
        case Op::Program:
          if (!Emit(e, {static_cast<char>(0xC0 | channel_), static_cast<char>(e.value)}, err)) return false;
          break;
        case Op::LoopBegin:
          loops.push_back({i, 1, e.value});
          break;
        case Op::LoopEnd:
          if (loops.back().pass < loops.back().count) {
            ++loops.back().pass;
            i = loops.back().begin + 1;
            continue;
          }
          loops.pop_back();
          break;
        case Op::LoopBreak:
          if (loops.back().pass == loops.back().count) {
            loops.pop_back();
            i = static_cast<size_t>(e.jump) + 1;
            continue;
          }
          break;
      }
      ++i;
    }
    if (!FlushOff(elems.empty() ? Elem{} : elems.back(), err)) return false;
    if (!Put(elems.empty() ? Elem{} : elems.back(), tick_, {'\xFF', '\x2F', '\x00'}, err)) return false;
    endTick = tick_;
    return true;
  }

  const std::vector<TempoEvent>& tempos() const { return tempos_; }

 private:
  static int64_t Resolve(const Len& len, int64_t defaultTicks) {
    int64_t add = len.n == 0 ? defaultTicks : kWholeTicks / len.n;
    int64_t total = add;
    for (int d = 0; d < len.dots && add > 0; ++d) {
      add /= 2;
      total += add;
    }
    return total;
  }

  bool TooLong(const Elem& e, MmlError& err) {
    err.pos = e.pos;
    err.reason = "曲が長すぎます。";
    return false;
  }

  bool Grow(size_t n, const Elem& e, MmlError& err) {
    if (bytes_ + n > kMmlMaxMidiBytes) return TooLong(e, err);
    bytes_ += n;
    return true;
  }

  // Writes one event at tick (never before the last one).
  bool Put(const Elem& e, int64_t tick, std::initializer_list<char> data, MmlError& err) {
    const uint32_t delta = static_cast<uint32_t>(tick - lastTick_);
    if (!Grow(VlqSize(delta) + data.size(), e, err)) return false;
    PutVlq(*track_, delta);
    for (const char c : data) track_->push_back(c);
    lastTick_ = tick;
    return true;
  }

  // The note that is still sounding ends no later than anything that
  // follows it starts, and at an equal tick it ends first.
  bool FlushOff(const Elem& e, MmlError& err) {
    if (!offPending_) return true;
    offPending_ = false;
    return Put(e, offTick_, {static_cast<char>(0x80 | channel_), static_cast<char>(offKey_), '\x40'}, err);
  }

  bool Emit(const Elem& e, std::initializer_list<char> data, MmlError& err) {
    return FlushOff(e, err) && Put(e, tick_, data, err);
  }

  size_t bytes_;
  int64_t steps_ = 0;
  std::vector<TempoEvent> tempos_;
  std::string* track_ = nullptr;
  int channel_ = 0;
  int64_t tick_ = 0;
  int64_t lastTick_ = 0;
  bool offPending_ = false;
  int64_t offTick_ = 0;
  int offKey_ = 0;
};

bool Convert(std::string_view mml, std::string& smf, MmlError& err) {
  Lexer lex(mml);
  std::vector<Part> parts;
  if (!Parser(lex).Run(parts, err)) return false;

  // Header, chunk headers and the conductor's end; the default tempo may not
  // be written and is counted at the end.
  Player player(kHeaderBytes + kChunkHeaderBytes * (parts.size() + 1) + 4);
  std::vector<std::string> tracks(parts.size());
  int64_t endTick = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    int64_t end = 0;
    if (!player.PlayPart(parts[k], static_cast<int>(k), tracks[k], end, err)) return false;
    endTick = std::max(endTick, end);
  }

  // The conductor: tempo events by tick (parts in order at an equal tick,
  // as they were played), 120 at the start unless a part sets one there.
  std::vector<TempoEvent> tempos = player.tempos();
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoEvent& a, const TempoEvent& b) { return a.tick < b.tick; });
  if (tempos.empty() || tempos.front().tick != 0) tempos.insert(tempos.begin(), {0, 60000000 / 120});
  std::string conductor;
  int64_t last = 0;
  for (const TempoEvent& t : tempos) {
    PutVlq(conductor, static_cast<uint32_t>(t.tick - last));
    conductor += "\xFF\x51\x03";
    conductor += static_cast<char>((t.microsPerQuarter >> 16) & 0xFF);
    conductor += static_cast<char>((t.microsPerQuarter >> 8) & 0xFF);
    conductor += static_cast<char>(t.microsPerQuarter & 0xFF);
    last = t.tick;
  }
  PutVlq(conductor, static_cast<uint32_t>(endTick - last));
  conductor += "\xFF\x2F";
  conductor += '\0';

  size_t total = kHeaderBytes + kChunkHeaderBytes + conductor.size();
  for (const std::string& t : tracks) total += kChunkHeaderBytes + t.size();
  if (total > kMmlMaxMidiBytes) {
    err.pos = lex.LastPos();
    err.reason = "曲が長すぎます。";
    return false;
  }

  smf.clear();
  smf.reserve(total);
  smf += "MThd";
  PutBe32(smf, 6);
  smf += '\0';
  smf += '\x01';  // format 1
  smf += static_cast<char>((tracks.size() + 1) >> 8);
  smf += static_cast<char>((tracks.size() + 1) & 0xFF);
  smf += static_cast<char>(kTicksPerQuarter >> 8);
  smf += static_cast<char>(kTicksPerQuarter & 0xFF);
  auto chunk = [&smf](const std::string& body) {
    smf += "MTrk";
    PutBe32(smf, static_cast<uint32_t>(body.size()));
    smf += body;
  };
  chunk(conductor);
  for (const std::string& t : tracks) chunk(t);
  return true;
}

}  // namespace

bool MmlToMidi(std::string_view mml, std::string& smf, std::string& error) {
  smf.clear();
  error.clear();
  MmlError err;
  if (Convert(mml, smf, err)) return true;
  smf.clear();
  error = std::to_string(err.pos.line) + "行目" + std::to_string(err.pos.column) + "文字目: " + err.reason;
  return false;
}

bool WriteMmlMidiFile(std::string_view mml, std::string_view path, std::string& error) {
  std::string smf;
  if (!MmlToMidi(mml, smf, error)) return false;
  const std::string target = OsPath(path);
  // A name of our own beside the target; created with the usual permission
  // bits (the umask applies), as the target itself would be.
  static std::atomic<unsigned> serial{0};
  const std::string temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  if (ok) {
    size_t done = 0;
    while (ok && done < smf.size()) {
      const ssize_t n = ::write(fd, smf.data() + done, smf.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
  }
  if (!ok) error = "ファイル" + Quoted(path) + "に書き込めません。";
  return ok;
}

}  // namespace pino
