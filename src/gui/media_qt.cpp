// The backend that makes sound: wave files through QSoundEffect, MIDI files
// through FluidSynth with a General MIDI SoundFont (Qt Multimedia plays no
// MIDI), every other file through QMediaPlayer on Qt's FFmpeg plug-in, with
// a window of its own for video. Which backend a run gets is decided here
// too (CreateMediaSession).
#include <fluidsynth.h>

#include <QApplication>
#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <cstdlib>
#include <memory>

#include "core/errors.h"
#include "gui/media.h"
#include "gui/media_midi.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "textdata/paths.h"

namespace pino {

namespace {

// Script paths are CP932; OsPath gives the OS name before it becomes a URL.
QUrl FileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(OsPath(path))); }

// Runs a callback of a backend signal: nothing escapes into Qt.
void Notify(const std::function<void()>& callback) {
  // Callbacks run from Qt signals and timers. Catching everything keeps exceptions out of Qt's
  // event loop. The copy lets the callback replace or clear itself while it runs.
  if (!callback) return;
  try {
    const std::function<void()> copy = callback;
    copy();
  } catch (...) {
  }
}

// ---- MIDI through FluidSynth ----------------------------------------------

std::string SoundFontPath() {
  // A nonempty PINOTARU_SOUNDFONT overrides the search. Otherwise the first of these files that
  // exists is used. An empty result makes Open fail.
  if (const char* own = std::getenv("PINOTARU_SOUNDFONT"); own && *own) return own;
  for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                           "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
    if (FileExists(path)) return path;
  }
  return {};
}

// Plays by FluidSynth; keeps its position by the clock (FluidSynth's own
// player knows ticks, which the file's tempo map turns into milliseconds).
class FluidPlayer : public IMediaPlayer {
 public:
  // Unlike the null player, this one is polled every 30 ms while playing, so its end is noticed
  // without the script asking.
  FluidPlayer() {
    poll_.setInterval(30);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Update(); });
  }
  ~FluidPlayer() override { Close(); }

  // Each Open builds its own settings, synth and audio driver; Close releases them. A failure at
  // any step leaves the player closed.
  bool Open(const std::string& path, std::string& error) override {
    Close();
    int64_t length = 0;
    if (!ProbeMediaFile(path, MediaKind::Midi, length, error)) return false;
    std::string bytes;
    {
      // The tempo map, for positions (the probe read the same file).
      FILE* f = std::fopen(OsPath(path).c_str(), "rb");
      if (f) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
      }
    }
    // Searching for the header chunk skips an RMID wrapper or anything before it.
    const size_t smf = bytes.find("MThd");
    if (smf == std::string::npos || !ReadMidiTiming(std::string_view(bytes).substr(smf), timing_)) {
      error = FormatText("ファイル\"%s\"は、MIDIファイルではありません。", {path});
      return false;
    }
    const std::string font = SoundFontPath();
    if (font.empty()) {
      error = "音色ファイル(SoundFont)がありません。";
      return false;
    }
    settings_ = new_fluid_settings();
    synth_ = settings_ ? new_fluid_synth(settings_) : nullptr;
    // A failed synth or SoundFont load releases what was built. The name is converted to CP932 for
    // the message.
    if (!synth_ || fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
      Release();
      error = FormatText("音色ファイル\"%s\"を読めません。", {platform::Utf8ToCp932(font)});
      return false;
    }
    // FluidSynth's default driver first, then the sound servers and ALSA.
    driver_ = new_fluid_audio_driver(settings_, synth_);
    for (const char* name : {"pipewire", "pulseaudio", "alsa"}) {
      if (driver_) break;
      if (fluid_settings_setstr(settings_, "audio.driver", name) == FLUID_OK)
        driver_ = new_fluid_audio_driver(settings_, synth_);
    }
    if (!driver_) {
      Release();
      error = "音を出す装置がありません。";
      return false;
    }
    // The OS path is kept because FluidSynth's player loads the file again on each Start.
    file_ = path;
    osFile_ = OsPath(path);
    length_ = length;
    mode_ = MediaMode::Open;
    return true;
  }
  bool Play(int64_t toMs, std::string& error) override {
    Update();
    if (mode_ == MediaMode::NotReady) {
      error = "ファイルが開かれていません。";
      return false;
    }
    // Example: length 90000, Play(30000) from position 0. The poll silences the player once the
    // clock passes 30000 ms.
    to_ = toMs >= 0 ? std::min(toMs, length_) : length_;
    if (pos_ >= to_) pos_ = 0;
    Start();
    return true;
  }
  void Stop() override {
    Update();
    if (mode_ == MediaMode::Playing || mode_ == MediaMode::Paused) {
      Silence();
      mode_ = MediaMode::Stopped;
    }
  }
  void Pause() override {
    Update();
    if (mode_ == MediaMode::Playing) {
      Silence();
      mode_ = MediaMode::Paused;
    }
  }
  void Resume() override {
    Update();
    if (mode_ == MediaMode::Paused) Start();
  }
  void Seek(int64_t ms) override {
    Update();
    if (mode_ == MediaMode::NotReady) return;
    // The sound stops even for an Open or Stopped player. A playing or paused one becomes stopped.
    Silence();
    pos_ = std::clamp<int64_t>(ms, 0, length_);
    if (mode_ == MediaMode::Playing || mode_ == MediaMode::Paused) mode_ = MediaMode::Stopped;
  }
  void Close() override {
    Silence();
    Release();
    file_.clear();
    mode_ = MediaMode::NotReady;
    pos_ = length_ = 0;
  }
  MediaMode Mode() override {
    Update();
    return mode_;
  }
  int64_t LengthMs() override { return length_; }
  int64_t PositionMs() override {
    Update();
    return pos_;
  }
  std::string FileName() const override { return file_; }
  void SetEndCallback(std::function<void()> callback) override { end_ = std::move(callback); }

 private:
  // A new FluidSynth player each time, started from its beginning and then moved to the tick of
  // pos_ through the tempo map. The position after that is kept by the steady clock, not by
  // FluidSynth.
  void Start() {
    Silence();
    player_ = new_fluid_player(synth_);
    if (player_) {
      fluid_player_add(player_, osFile_.c_str());
      fluid_player_play(player_);
      if (pos_ > 0) fluid_player_seek(player_, static_cast<int>(timing_.MsToTick(pos_)));
    }
    startPos_ = pos_;
    startClock_ = SteadyClockMs();
    mode_ = MediaMode::Playing;
    poll_.start();
  }
  void Silence() {
    poll_.stop();
    if (player_) {
      // Join waits for the player to stop before it is deleted.
      fluid_player_stop(player_);
      fluid_player_join(player_);
      delete_fluid_player(player_);
      player_ = nullptr;
    }
    // Resets the synth so notes that were sounding do not hang after the player is gone.
    if (synth_) fluid_synth_system_reset(synth_);
  }
  // Deleted in the reverse order of creation: driver, then synth, then settings.
  void Release() {
    if (driver_) delete_fluid_audio_driver(driver_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    driver_ = nullptr;
    synth_ = nullptr;
    settings_ = nullptr;
  }
  void Update() {
    if (mode_ != MediaMode::Playing || updating_) return;
    const int64_t now = startPos_ + (SteadyClockMs() - startClock_);
    if (now < to_) {
      pos_ = now;
      return;
    }
    // At the end the sound stops before the mode changes and the callback runs. updating_ prevents
    // a nested end, as in the null player.
    Silence();
    pos_ = to_;
    mode_ = MediaMode::Stopped;
    updating_ = true;
    Notify(end_);
    updating_ = false;
  }

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_audio_driver_t* driver_ = nullptr;
  fluid_player_t* player_ = nullptr;
  TMidiTiming timing_;
  QTimer poll_;
  std::string file_, osFile_;
  MediaMode mode_ = MediaMode::NotReady;
  int64_t length_ = 0, pos_ = 0, to_ = 0, startPos_ = 0, startClock_ = 0;
  std::function<void()> end_;
  bool updating_ = false;
};

// ---- everything else through QMediaPlayer ---------------------------------

class StreamPlayer : public IMediaPlayer {
 public:
  // Qt plays everything that is neither a wave nor MIDI, for example audio and video files. Stop
  // and the to point are built from pause plus held_, because QMediaPlayer::stop rewinds.
  StreamPlayer() {
    player_.setAudioOutput(&audio_);
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
      // No notification once Close has cleared file_.
      if (status == QMediaPlayer::EndOfMedia && !file_.empty()) Notify(end_);
    });
    QObject::connect(&player_, &QMediaPlayer::positionChanged, [this](qint64 position) {
      // Qt has no end point, so reaching to_ while playing pauses and notifies. held_ makes that
      // pause read as stopped.
      if (to_ >= 0 && position >= to_ && player_.playbackState() == QMediaPlayer::PlayingState) {
        player_.pause();
        held_ = true;
        Notify(end_);
      }
    });
    // A video file opens a separate 640 x 480 window titled with the file name. Close hides it.
    QObject::connect(&player_, &QMediaPlayer::hasVideoChanged, [this](bool video) {
      if (!video || file_.empty()) return;
      // Video gets a window of its own, as the media player component of
      // the original opened one.
      video_->setWindowTitle(QString::fromStdString(OsPath(ExtractFileNamePart(file_))));
      video_->resize(640, 480);
      video_->show();
    });
    video_ = std::make_unique<QVideoWidget>();
    player_.setVideoOutput(video_.get());
  }
  ~StreamPlayer() override {
    // Cleared first so stopping during destruction calls back no one.
    end_ = nullptr;
    player_.stop();
  }

  bool Open(const std::string& path, std::string& error) override {
    Close();
    int64_t length = 0;
    // Probed as Other only for existence and readability; the length comes from Qt.
    if (!ProbeMediaFile(path, MediaKind::Other, length, error)) return false;
    file_ = path;
    player_.setSource(FileUrl(path));
    // Loading runs in the background: wait for it a little, so that a file
    // that cannot be played fails here.
    if (player_.mediaStatus() == QMediaPlayer::LoadingMedia) {
      QEventLoop wait;
      QTimer limit;
      limit.setSingleShot(true);
      QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
      QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &wait, [&wait](QMediaPlayer::MediaStatus s) {
        if (s != QMediaPlayer::LoadingMedia) wait.quit();
      });
      limit.start(5000);
      wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Qt's own error text is appended to the message. It is read before Close, which resets the
    // source.
    if (player_.mediaStatus() == QMediaPlayer::InvalidMedia || player_.error() != QMediaPlayer::NoError) {
      const std::string reason = platform::FromQString(player_.errorString());
      Close();
      error = FormatText("ファイル\"%s\"を演奏できません。", {path}) + reason;
      return false;
    }
    return true;
  }
  bool Play(int64_t toMs, std::string& error) override {
    if (file_.empty()) {
      error = "ファイルが開かれていません。";
      return false;
    }
    // to_ is not clamped. -1 plays to the end.
    to_ = toMs;
    held_ = false;
    const qint64 end = to_ >= 0 ? to_ : player_.duration();
    // Rewinds when the media has ended, or the position is at or past the stop point. With to_
    // 5000 and position 5200, play starts again at 0.
    if (player_.mediaStatus() == QMediaPlayer::EndOfMedia || (end > 0 && player_.position() >= end))
      player_.setPosition(0);
    // After the first play, a stopped player reads as Stopped, not Open.
    started_ = true;
    player_.play();
    return true;
  }
  void Stop() override {
    // Stopping keeps the position (QMediaPlayer::stop would rewind).
    if (player_.playbackState() != QMediaPlayer::StoppedState) {
      player_.pause();
      held_ = true;
    }
  }
  void Pause() override {
    if (player_.playbackState() == QMediaPlayer::PlayingState) player_.pause();
  }
  void Resume() override {
    // A held player counts as stopped, so Resume does not restart it; only Play does.
    if (player_.playbackState() == QMediaPlayer::PausedState && !held_) player_.play();
  }
  // Seeking pauses a playing player as a stop. A player that never started only moves its
  // position.
  void Seek(int64_t ms) override {
    if (file_.empty()) return;
    if (player_.playbackState() != QMediaPlayer::StoppedState) {
      player_.pause();
      held_ = true;
    }
    player_.setPosition(ms);
  }
  void Close() override {
    // file_ is cleared before stop and setSource, so the signals these raise see a closed player
    // and do nothing.
    file_.clear();
    started_ = held_ = false;
    to_ = -1;
    player_.stop();
    player_.setSource(QUrl());
    video_->hide();
  }
  MediaMode Mode() override {
    if (file_.empty()) return MediaMode::NotReady;
    switch (player_.playbackState()) {
      case QMediaPlayer::PlayingState: return MediaMode::Playing;
      // A pause that stands for a stop reads as Stopped.
      case QMediaPlayer::PausedState: return held_ ? MediaMode::Stopped : MediaMode::Paused;
      case QMediaPlayer::StoppedState: break;
    }
    const QMediaPlayer::MediaStatus status = player_.mediaStatus();
    if (status == QMediaPlayer::LoadingMedia) return MediaMode::Loading;
    // A player that never started reads as Open (loaded), not Stopped.
    return started_ ? MediaMode::Stopped : MediaMode::Open;
  }
  int64_t LengthMs() override { return player_.duration(); }
  // At the end Qt rewinds; the position is the end until the next play.
  int64_t PositionMs() override {
    return player_.mediaStatus() == QMediaPlayer::EndOfMedia && !held_ ? player_.duration() : player_.position();
  }
  std::string FileName() const override { return file_; }
  void SetEndCallback(std::function<void()> callback) override { end_ = std::move(callback); }

 private:
  QMediaPlayer player_;
  QAudioOutput audio_;
  std::unique_ptr<QVideoWidget> video_;
  std::string file_;
  int64_t to_ = -1;
  bool started_ = false;
  // Paused in place of a stop (the mode then says stopped).
  bool held_ = false;
  std::function<void()> end_;
};

// A player that takes the kind of player its file needs.
class QtPlayer : public IMediaPlayer {
 public:
  // MIDI files go to FluidSynth, everything else to QMediaPlayer. The end callback is passed on
  // before Open, so the new player notifies from the start. A failed Open leaves no player.
  bool Open(const std::string& path, std::string& error) override {
    Close();
    if (MediaKindOf(path) == MediaKind::Midi)
      impl_ = std::make_unique<FluidPlayer>();
    else
      impl_ = std::make_unique<StreamPlayer>();
    impl_->SetEndCallback(end_);
    if (impl_->Open(path, error)) return true;
    impl_.reset();
    return false;
  }
  bool Play(int64_t toMs, std::string& error) override {
    if (!impl_) {
      error = "ファイルが開かれていません。";
      return false;
    }
    return impl_->Play(toMs, error);
  }
  void Stop() override {
    if (impl_) impl_->Stop();
  }
  void Pause() override {
    if (impl_) impl_->Pause();
  }
  void Resume() override {
    if (impl_) impl_->Resume();
  }
  void Seek(int64_t ms) override {
    if (impl_) impl_->Seek(ms);
  }
  void Close() override {
    // The end notification may close the player from inside the player's
    // own signal: the old one goes once control is back in the loop.
    if (impl_) {
      // The old player is closed and its callback cleared right away; only its destruction waits.
      impl_->Close();
      impl_->SetEndCallback(nullptr);
      // The lambda owns the old player. It is destroyed with the lambda, after the zero-delay
      // timer has run in the event loop.
      QTimer::singleShot(0, [old = std::shared_ptr<IMediaPlayer>(std::move(impl_))] {});
    }
  }
  MediaMode Mode() override { return impl_ ? impl_->Mode() : MediaMode::NotReady; }
  int64_t LengthMs() override { return impl_ ? impl_->LengthMs() : 0; }
  int64_t PositionMs() override { return impl_ ? impl_->PositionMs() : 0; }
  std::string FileName() const override { return impl_ ? impl_->FileName() : std::string(); }
  void SetEndCallback(std::function<void()> callback) override {
    end_ = std::move(callback);
    // Kept here as well, so a player made by a later Open gets the same callback.
    if (impl_) impl_->SetEndCallback(end_);
  }

 private:
  std::unique_ptr<IMediaPlayer> impl_;
  std::function<void()> end_;
};

class QtMedia : public IMedia {
 public:
  bool PlayWave(const std::string& path, bool loop, std::string& error) override {
    int64_t length = 0;
    // Probed first, so a missing or broken wave fails here with a reason.
    if (!ProbeMediaFile(path, MediaKind::Wave, length, error)) return false;
    // A new sound replaces the one playing.
    StopWave();
    wave_ = std::make_unique<QSoundEffect>();
    wave_->setSource(FileUrl(path));
    // loop repeats the sound until StopWave or the next PlayWave; otherwise it plays once.
    wave_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    wave_->play();
    return true;
  }
  void StopWave() override {
    if (wave_) {
      wave_->stop();
      // Destroying the effect releases the file; the next PlayWave makes a new one.
      wave_.reset();
    }
  }
  std::unique_ptr<IMediaPlayer> CreatePlayer() override { return std::make_unique<QtPlayer>(); }
  void Beep() override { QApplication::beep(); }

 private:
  std::unique_ptr<QSoundEffect> wave_;
};

// Drops every FluidSynth log message; CreateQtMedia installs it for every level.
void QuietFluidLog(int, const char*, void*) {}

}  // namespace

std::unique_ptr<IMedia> CreateQtMedia() {
  // Debian's Qt ships the FFmpeg plug-in with its libraries; the user's own
  // choice stands.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, QuietFluidLog, nullptr);
  return std::make_unique<QtMedia>();
}

std::unique_ptr<TMediaSession> CreateMediaSession(IEventLoop* loop, bool headless) {
  const QByteArray choice = qgetenv("PINOTARU_MEDIA");
  // "null" always gives the null backend. Headless runs get it unless the variable is "qt". A run
  // with a window and no setting gets the Qt backend.
  const bool null = choice == "null" || (headless && choice != "qt");
  return std::make_unique<TMediaSession>(null ? CreateNullMedia() : CreateQtMedia(), loop);
}

}  // namespace pino
