// Reading media files (wave headers, MIDI timing) and the backend that makes
// no sound: its players keep their mode and position by the clock and reach
// their end when the clock says so. They are looked at, not driven: a player
// notices its end the next time it is asked for its mode or position (or
// told to do something), so a playing file never keeps a headless run
// alive, and nothing fires while the script is busy elsewhere.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/errors.h"
#include "gui/media.h"
#include "gui/media_midi.h"
#include "textdata/paths.h"

namespace pino {

int64_t SteadyClockMs() {
  using namespace std::chrono;
  // A monotonic clock, so wall-clock changes never move a player's position.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Lowers only A to Z; all other bytes, multibyte ones included, stay as they are.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerExt(std::string_view path) {
  std::string ext = FileExtPart(path);
  for (char& c : ext) c = AsciiLower(c);
  return ext;
}

// RIFF fields are little-endian. The top byte is widened first so the shift by 24 is unsigned.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Largest MIDI file read for its timing.
constexpr std::streamoff kMaxMidiBytes = 64 * 1024 * 1024;

// Length = data bytes / byte rate: 1764000 data bytes at 176400 bytes a second give 10000 ms. The
// fmt chunk must come before data, and reaching the end of the file without a data chunk fails.
bool ReadWaveLength(std::ifstream& in, int64_t& lengthMs) {
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12)) return false;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  uint32_t byteRate = 0;
  bool haveFormat = false;
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), 8)) {
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return false;
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return false;
      byteRate = Le32(fmt + 8);
      // A usable format has at least one channel and a nonzero byte rate, so the division below
      // never divides by zero.
      haveFormat = Le16(fmt + 2) > 0 && byteRate > 0;
      // Skips what is left of a longer fmt chunk and its pad byte; RIFF chunks are padded to an
      // even size.
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      // Widened to 64 bits so size·1000 does not overflow.
      lengthMs = static_cast<int64_t>(static_cast<uint64_t>(size) * 1000 / byteRate);
      return true;
    } else {
      in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
  }
  return false;
}

bool ReadMidiFileTiming(std::ifstream& in, bool rmi, TMidiTiming& timing) {
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // An empty file, or one over 64 MiB, is not read.
  if (size <= 0 || size > kMaxMidiBytes) return false;
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return false;
  std::string_view smf = bytes;
  // An .rmi file that is RIFF RMID gives the body of its data chunk, cut to the bytes actually
  // present. With no data chunk smf stays empty and ReadMidiTiming fails. A file without the
  // wrapper is read as a plain SMF.
  if (rmi && smf.size() >= 12 && smf.substr(0, 4) == "RIFF" && smf.substr(8, 4) == "RMID") {
    size_t pos = 12;
    smf = {};
    while (pos + 8 <= bytes.size()) {
      const uint32_t chunkSize = Le32(reinterpret_cast<const unsigned char*>(bytes.data()) + pos + 4);
      if (bytes.compare(pos, 4, "data") == 0) {
        smf = std::string_view(bytes).substr(pos + 8, std::min<size_t>(chunkSize, bytes.size() - pos - 8));
        break;
      }
      pos += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1);
    }
  }
  return ReadMidiTiming(smf, timing);
}

class NullPlayer : public IMediaPlayer {
 public:
  explicit NullPlayer(MediaClock clock) : clock_(std::move(clock)) {}

  bool Open(const std::string& path, std::string& error) override {
    Close();
    int64_t length = 0;
    if (!ProbeMediaFile(path, MediaKindOf(path), length, error)) return false;
    file_ = path;
    length_ = length;
    mode_ = MediaMode::Open;
    return true;
  }
  // Plays up to toMs, at most the length. A position at or past that point starts over: if length
  // is 3000 and pos is 3000, Play(-1) restarts at 0.
  bool Play(int64_t toMs, std::string& error) override {
    Update();
    if (mode_ == MediaMode::NotReady) {
      error = "ファイルが開かれていません。";
      return false;
    }
    to_ = toMs >= 0 ? std::min(toMs, length_) : length_;
    if (pos_ >= to_) pos_ = 0;
    Start();
    return true;
  }
  void Stop() override {
    Update();
    // Stopping keeps the position. Update has already moved it to the clock's reading.
    if (mode_ == MediaMode::Playing || mode_ == MediaMode::Paused) mode_ = MediaMode::Stopped;
  }
  void Pause() override {
    Update();
    // Update runs first, so the position is frozen at the current clock reading. Update does
    // nothing while paused.
    if (mode_ == MediaMode::Playing) mode_ = MediaMode::Paused;
  }
  void Resume() override {
    Update();
    // Start restarts the clock at the held position; the end point to_ stays as it was.
    if (mode_ == MediaMode::Paused) Start();
  }
  void Seek(int64_t ms) override {
    Update();
    if (mode_ == MediaMode::NotReady) return;
    pos_ = std::clamp<int64_t>(ms, 0, length_);
    // An Open player stays Open; a playing or paused one becomes stopped, as the interface
    // requires.
    if (mode_ == MediaMode::Playing || mode_ == MediaMode::Paused) mode_ = MediaMode::Stopped;
  }
  // The end callback is kept, so a reopened player still notifies.
  void Close() override {
    file_.clear();
    mode_ = MediaMode::NotReady;
    pos_ = length_ = 0;
  }
  MediaMode Mode() override {
    Update();
    return mode_;
  }
  // Fixed at Open, so this needs no Update.
  int64_t LengthMs() override { return length_; }
  int64_t PositionMs() override {
    Update();
    return pos_;
  }
  std::string FileName() const override { return file_; }
  void SetEndCallback(std::function<void()> callback) override { end_ = std::move(callback); }

 private:
  // The position is startPos_ plus the clock's time since then. Pause and Seek change pos_, and
  // Resume calls Start again.
  void Start() {
    startPos_ = pos_;
    startClock_ = clock_();
    mode_ = MediaMode::Playing;
  }
  // Moves the position by the clock; at the end the player stops and says so.
  void Update() {
    if (mode_ != MediaMode::Playing || updating_) return;
    // Example: started at pos 1000 when the clock read 5000. At clock 6500 the position is 2500.
    const int64_t now = startPos_ + (clock_() - startClock_);
    if (now < to_) {
      pos_ = now;
      return;
    }
    pos_ = to_;
    // The mode is Stopped before the callback runs, so the callback sees an ended player.
    mode_ = MediaMode::Stopped;
    if (end_) {
      // updating_ blocks a nested end while the callback runs. For example, if the callback
      // restarts a zero-length player and then asks for its mode, Update returns early.
      updating_ = true;
      // A copy, so the callback can replace end_ without destroying the function that is running.
      const std::function<void()> callback = end_;
      callback();
      updating_ = false;
    }
  }

  MediaClock clock_;
  std::string file_;
  MediaMode mode_ = MediaMode::NotReady;
  int64_t length_ = 0, pos_ = 0, to_ = 0, startPos_ = 0, startClock_ = 0;
  std::function<void()> end_;
  bool updating_ = false;
};

class NullMedia : public IMedia {
 public:
  explicit NullMedia(MediaClock clock) : clock_(std::move(clock)) {}
  // The loop flag is ignored. The file is still probed, so a missing or broken wave gives the same
  // error as with sound.
  bool PlayWave(const std::string& path, bool, std::string& error) override {
    int64_t length = 0;
    return ProbeMediaFile(path, MediaKind::Wave, length, error);
  }
  void StopWave() override {}
  std::unique_ptr<IMediaPlayer> CreatePlayer() override { return std::make_unique<NullPlayer>(clock_); }
  void Beep() override {}

 private:
  MediaClock clock_;
};

}  // namespace

MediaKind MediaKindOf(std::string_view path) {
  // The extension is compared with its leading dot.
  const std::string ext = LowerExt(path);
  if (ext == ".wav") return MediaKind::Wave;
  if (ext == ".mid" || ext == ".midi" || ext == ".rmi") return MediaKind::Midi;
  return MediaKind::Other;
}

bool ProbeMediaFile(const std::string& path, MediaKind kind, int64_t& lengthMs, std::string& error) {
  if (!FileExists(path)) {
    error = FormatText("ファイル\"%s\"が、ありません。", {path});
    return false;
  }
  std::ifstream in(OsPath(path), std::ios::binary);
  char probe;
  // Opening and reading one byte; an empty file is reported as unreadable.
  if (!in || !in.read(&probe, 1)) {
    error = FormatText("ファイル\"%s\"を読めません。", {path});
    return false;
  }
  // Rewinds past the probe byte so the readers below start at the file's first byte.
  in.seekg(0);
  switch (kind) {
    case MediaKind::Wave:
      if (!ReadWaveLength(in, lengthMs)) {
        error = FormatText("ファイル\"%s\"は、WAVEファイルではありません。", {path});
        return false;
      }
      return true;
    case MediaKind::Midi: {
      TMidiTiming timing;
      if (!ReadMidiFileTiming(in, LowerExt(path) == ".rmi", timing)) {
        error = FormatText("ファイル\"%s\"は、MIDIファイルではありません。", {path});
        return false;
      }
      lengthMs = timing.LengthMs();
      return true;
    }
    case MediaKind::Other:
      // Other files have no length read; they count as one second.
      lengthMs = 1000;
      return true;
  }
  return false;
}

// Reads raw SMF bytes; an RMID wrapper is not removed here.
bool MidiLengthMs(std::string_view smf, int64_t& lengthMs) {
  TMidiTiming timing;
  if (!ReadMidiTiming(smf, timing)) return false;
  lengthMs = timing.LengthMs();
  return true;
}

std::unique_ptr<IMedia> CreateNullMedia(MediaClock clock) { return std::make_unique<NullMedia>(std::move(clock)); }

}  // namespace pino
