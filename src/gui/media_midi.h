// The timing of a Standard MIDI File: its resolution, tempo changes and last
// event, so that ticks and milliseconds convert both ways.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace pino {

struct TMidiTiming {
  // Ticks a quarter note, or with `smpte` ticks a second.
  int division = 480;
  bool smpte = false;
  // The tick of the last event of any track.
  int64_t endTick = 0;
  // (tick, microseconds a quarter note), by tick; 500000 before the first.
  std::vector<std::pair<int64_t, int64_t>> tempos;

  int64_t TickToMs(int64_t tick) const;
  int64_t MsToTick(int64_t ms) const;
  int64_t LengthMs() const { return TickToMs(endTick); }
};

// Reads the header and every track; false when the bytes are no MIDI file
// (no header chunk, a track cut short, a broken event).
bool ReadMidiTiming(std::string_view smf, TMidiTiming& timing);

}  // namespace pino
