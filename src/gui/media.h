// Sound and media: wave files, media players (MIDI, audio, video), the beep,
// and the session that the play commands, MCI command strings and the main
// window's player notification work on.
//
// A backend (IMedia) makes the sound. The Qt one plays wave files with
// QSoundEffect, MIDI files with FluidSynth and everything else with
// QMediaPlayer; the null one (headless runs, PINOTARU_MEDIA=null) reads the
// files, keeps modes and times by the clock and makes no sound, so scripts
// behave the same on a machine without a sound device. This header is free
// of Qt. All texts are CP932; paths are script paths (the path layer turns
// them into OS names).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace pino {

class IEventLoop;
class TfrmPino;

// A player's mode, numbered as scripts see it (演奏状態).
enum class MediaMode : int {
  NotReady = 0,  // no media
  Stopped = 1,
  Playing = 2,
  Recording = 3,  // never occurs here
  Loading = 4,    // loading or buffering
  Paused = 5,
  Open = 6,  // loaded, not started
};

// One media player: holds at most one file.
class IMediaPlayer {
 public:
  virtual ~IMediaPlayer() = default;
  // Opens the file (closing what was open); false with the reason.
  virtual bool Open(const std::string& path, std::string& error) = 0;
  // Plays from the position up to `toMs` (-1: the end). At the end (or past
  // `toMs`) it starts from the beginning. False with the reason.
  virtual bool Play(int64_t toMs, std::string& error) = 0;
  // Stops; the position stays.
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Moves the position (clamped to the length); a playing player stops.
  virtual void Seek(int64_t ms) = 0;
  virtual void Close() = 0;
  virtual MediaMode Mode() = 0;
  virtual int64_t LengthMs() = 0;
  virtual int64_t PositionMs() = 0;
  // The file it holds; empty when closed.
  virtual std::string FileName() const = 0;
  // Called once each time playing reaches its end (the mode is then
  // stopped). It may call back into the player.
  virtual void SetEndCallback(std::function<void()> callback) = 0;
};

class IMedia {
 public:
  virtual ~IMedia() = default;
  // Plays a wave file without waiting, once or in an endless loop; replaces
  // the wave that was playing. False with the reason.
  virtual bool PlayWave(const std::string& path, bool loop, std::string& error) = 0;
  virtual void StopWave() = 0;
  virtual std::unique_ptr<IMediaPlayer> CreatePlayer() = 0;
  virtual void Beep() = 0;
};

// Milliseconds of a monotonic clock.
using MediaClock = std::function<int64_t()>;
int64_t SteadyClockMs();

// What a file is as media, read from its bytes.
enum class MediaKind { Wave, Midi, Other };
// The kind by the extension (ASCII case-insensitive): ".wav" a wave,
// ".mid", ".midi" and ".rmi" MIDI, anything else other.
MediaKind MediaKindOf(std::string_view path);
// Reads the file as its kind: a wave must be RIFF WAVE with a format and a
// data chunk, a MIDI file a header chunk and tracks (an .rmi file a RIFF
// RMID wrapping one); other files must be readable. The play time in
// milliseconds (other files: 1000). False with the reason.
bool ProbeMediaFile(const std::string& path, MediaKind kind, int64_t& lengthMs, std::string& error);

// The play time of MIDI bytes (a Standard MIDI File, tempo changes taken);
// false when they are none.
bool MidiLengthMs(std::string_view smf, int64_t& lengthMs);

// The backend that makes no sound.
std::unique_ptr<IMedia> CreateNullMedia(MediaClock clock = SteadyClockMs);
// The backend that makes sound (Qt Multimedia, FluidSynth for MIDI).
std::unique_ptr<IMedia> CreateQtMedia();

// The session of one interpreter: the main player of 演奏, its repeat flag
// and notification, and the devices opened by MCI command strings.
class TMediaSession {
 public:
  // `loop` (may be null) is used by MCI's "wait".
  TMediaSession(std::unique_ptr<IMedia> media, IEventLoop* loop);
  ~TMediaSession();

  IMedia& Media() { return *media_; }
  IMediaPlayer& Player() { return *player_; }

  // The repeat flag (set by 演奏 from 演奏繰り返し).
  bool repeat = false;
  // Binds or unbinds the main player's end notification to
  // MediaPlayerNotify of this interpreter.
  void BindNotify(TfrmPino* frm);
  void UnbindNotify();
  bool NotifyBound() const { return notifyFrm_ != nullptr; }

  // Runs an MCI command string; the result text, or "MCIエラー:" and the
  // reason. Never raises.
  std::string SendMciString(std::string_view command);
  // Closes every MCI device.
  void CloseAllDevices();

 private:
  struct Device {
    std::unique_ptr<IMediaPlayer> player;
    int id = 0;
    bool repeat = false;
    int64_t from = 0, to = -1;
  };
  std::string RunMci(std::string_view command);
  Device* FindDevice(const std::string& name);

  std::unique_ptr<IMedia> media_;
  IEventLoop* loop_;
  std::unique_ptr<IMediaPlayer> player_;
  TfrmPino* notifyFrm_ = nullptr;
  // Devices by their lower-cased alias.
  std::map<std::string, Device> devices_;
  int nextDeviceId_ = 1;
};

// The main window's player notification: at the end of a file started by
// 演奏, plays it again when the repeat flag is set (and the player is
// stopped), otherwise closes the player and unbinds itself.
void MediaPlayerNotify(TfrmPino& frm);

// The session of the interpreter; raises when it has none.
TMediaSession& MediaOf(TfrmPino& frm);

// Makes the session a run uses: the null backend when PINOTARU_MEDIA is
// "null", or when headless and PINOTARU_MEDIA is not "qt"; else the Qt one.
std::unique_ptr<TMediaSession> CreateMediaSession(IEventLoop* loop, bool headless);

}  // namespace pino
