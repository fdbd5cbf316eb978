/*
 * Reads the timing of a Standard MIDI File and converts ticks to milliseconds and back.
 * ReadMidiTiming checks the header chunk, takes the division and passes each MTrk chunk to
 * ReadTrack, which collects tempo events and raises the shared end tick. The tempos are then
 * sorted by tick, so TickToMs and MsToTick walk one tempo map for all tracks. Reader's ok flag
 * stays false after a short read; every later read then yields 0.
 */
#include "gui/media_midi.h"

#include <algorithm>

namespace pino {

namespace {

// Microseconds a quarter note until the first tempo event: 120 beats a minute.
constexpr int64_t kDefaultTempo = 500000;

struct Reader {
  std::string_view bytes;
  size_t pos = 0;
  bool ok = true;

  // False once ok is false, so one failed read stops all the rest. pos never passes the size
  // because Byte and Skip check first.
  bool Left(size_t n) const { return ok && bytes.size() - pos >= n; }
  uint32_t Byte() {
    if (!Left(1)) {
      ok = false;
      return 0;
    }
    return static_cast<unsigned char>(bytes[pos++]);
  }
  uint32_t Be(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | Byte();
    return v;
  }
  // A variable-length quantity: at most four bytes.
  uint32_t Vlq() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t b = Byte();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  void Skip(size_t n) {
    if (!Left(n)) {
      ok = false;
      return;
    }
    pos += n;
  }
};

bool ReadTrack(std::string_view track, TMidiTiming& timing) {
  Reader r{track};
  int64_t tick = 0;
  uint32_t status = 0;
  while (r.ok && r.pos < track.size()) {
    tick += r.Vlq();
    uint32_t b = r.Byte();
    if (b == 0xFF) {
      const uint32_t type = r.Byte();
      const uint32_t len = r.Vlq();
      // Set Tempo holds three big-endian bytes of microseconds a quarter note, recorded at its
      // tick. A zero tempo is dropped.
      if (type == 0x51 && len == 3) {
        const int64_t tempo = r.Be(3);
        if (tempo > 0) timing.tempos.emplace_back(tick, tempo);
      } else {
        r.Skip(len);
      }
      // End of Track stops the track even if bytes follow. Its delta still counts toward the end
      // tick.
      if (type == 0x2F) break;
      continue;
    }
    if (b == 0xF0 || b == 0xF7) {
      r.Skip(r.Vlq());
      continue;
    }
    // Running status: a data byte where a status should be reuses the last channel status, and b
    // is then already the first data byte.
    if (b & 0x80) {
      status = b;
      b = r.Byte();
    } else if (!status) {
      return false;  // data byte without a running status
    }
    const uint32_t kind = status & 0xF0;
    // Program change and channel pressure have one data byte, the other channel messages two. Only
    // the tick matters here, so the data is skipped.
    if (kind != 0xC0 && kind != 0xD0) r.Byte();
    (void)b;
  }
  if (!r.ok) return false;
  timing.endTick = std::max(timing.endTick, tick);
  return true;
}

}  // namespace

bool ReadMidiTiming(std::string_view smf, TMidiTiming& timing) {
  timing = TMidiTiming();
  Reader r{smf};
  if (!r.Left(14) || smf.substr(0, 4) != "MThd") return false;
  r.pos = 4;
  const uint32_t headerSize = r.Be(4);
  if (headerSize < 6 || !r.Left(headerSize)) return false;
  r.Be(2);  // format
  const uint32_t tracks = r.Be(2);
  const uint32_t division = r.Be(2);
  r.pos = 8 + headerSize;
  if (division & 0x8000) {
    const int fps = 256 - static_cast<int>(division >> 8);
    timing.smpte = true;
    timing.division = fps * static_cast<int>(division & 0xFF);
  } else {
    timing.division = static_cast<int>(division);
  }
  if (timing.division <= 0 || tracks == 0) return false;
  for (uint32_t i = 0; i < tracks; ++i) {
    if (!r.Left(8)) return false;
    const std::string_view id = smf.substr(r.pos, 4);
    r.pos += 4;
    const uint32_t size = r.Be(4);
    if (!r.Left(size)) return false;
    if (id == "MTrk" && !ReadTrack(smf.substr(r.pos, size), timing)) return false;
    // Only MTrk chunks count toward the declared number of tracks.
    if (id != "MTrk") --i;  // an unknown chunk is skipped
    r.pos += size;
  }
  // Stable, so tempo events at one tick keep their track order, and the conversions use the last
  // of them.
  std::stable_sort(timing.tempos.begin(), timing.tempos.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

int64_t TMidiTiming::TickToMs(int64_t tick) const {
  // With division 1000 (25 frames of 40 ticks), tick 500 is 500 ms.
  if (smpte) return tick * 1000 / division;
  // Microseconds, summed over the tempo segments.
  long double us = 0;
  int64_t at = 0, tempo = kDefaultTempo;
  // Example: division 480, tempo 250000 from tick 480. Tick 960 gives 480·500000/480 +
  // 480·250000/480 = 750000 µs, so 750 ms. Tempo events at or after the tick are ignored.
  for (const auto& [t, value] : tempos) {
    if (t >= tick) break;
    us += static_cast<long double>(t - at) * tempo / division;
    at = t;
    tempo = value;
  }
  us += static_cast<long double>(tick - at) * tempo / division;
  return static_cast<int64_t>(us / 1000);
}

int64_t TMidiTiming::MsToTick(int64_t ms) const {
  if (smpte) return ms * division / 1000;
  const long double target = static_cast<long double>(ms) * 1000;
  long double us = 0;
  int64_t at = 0, tempo = kDefaultTempo;
  for (const auto& [t, value] : tempos) {
    const long double segment = static_cast<long double>(t - at) * tempo / division;
    // Whole segments are added while they fit within the target; the rest is divided by the tempo
    // in force. With the map above, 750 ms gives 480 + 250000·480/250000 = tick 960.
    if (us + segment > target) break;
    us += segment;
    at = t;
    tempo = value;
  }
  return at + static_cast<int64_t>((target - us) * division / tempo);
}

}  // namespace pino
