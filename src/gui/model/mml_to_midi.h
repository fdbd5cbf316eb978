// MML (music written as letters, "t120 l8 cdefgab>c") to a Standard MIDI
// File. The dialect is described for users in docs/mml.md; in short:
//  - the text is Shift_JIS; full-width letters and digits count as
//    half-width; blanks, line breaks and "|" are ignored; "//" comments to
//    the end of the line;
//  - notes c d e f g a b (or ドレミファソラシ) with "+"/"#" and "-", a length
//    1/n (1920 / n ticks of a whole note) and dots; r (or ン) a rest; "^n"
//    lengthens the note before, "&" joins the next note of the same pitch;
//  - o n, "<", ">", l n, t n, v n, q n, @n; [ … ]n loops with ":" ending
//    the last pass; ";" between parts (at most 16, part k on channel k).
//
// The file is format 1 with 480 ticks a quarter note: a conductor track of
// tempo events, then one track per part. Its layout is fixed byte for byte
// (the tests spell it out), so the same text always gives the same file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pino {

// The largest file a conversion may produce. Loops are expanded against
// this limit as they go, so a text cannot make the converter run out of
// memory.
constexpr size_t kMmlMaxMidiBytes = 16u * 1024 * 1024;

// Converts Shift_JIS MML to the bytes of a MIDI file. On failure returns
// false, leaves smf empty and sets error to "N行目M文字目: " and the reason
// (Shift_JIS; the line and the character within it count from 1, a
// double-byte character as one).
bool MmlToMidi(std::string_view mml, std::string& smf, std::string& error);

// Converts and writes the file at path (a script path, Shift_JIS). The bytes
// go to a temporary file in the same folder that is renamed over the
// target, so a failed conversion or write leaves an existing file as it was.
// On failure returns false with the reason in error.
bool WriteMmlMidiFile(std::string_view mml, std::string_view path, std::string& error);

}  // namespace pino
