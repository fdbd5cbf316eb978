// The media session over a fake backend that logs what it is asked to do:
// MCI command strings, the play commands and the main player's
// notification; and the null backend's reading of media files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "gui/commands/commands.h"
#include "gui/media.h"

namespace pino {
namespace {

// ---- the fake backend -------------------------------------------------------

struct FakeLog {
  std::vector<std::string> calls;
  std::string Text() const {
    std::string out;
    for (const std::string& c : calls) out += (out.empty() ? "" : "|") + c;
    return out;
  }
};

class FakePlayer : public IMediaPlayer {
 public:
  explicit FakePlayer(FakeLog& log) : log_(log) {}
  ~FakePlayer() override { if (!file.empty()) log_.calls.push_back("destroy"); }
  bool Open(const std::string& path, std::string& error) override {
    log_.calls.push_back("open " + path);
    if (path.find("missing") != std::string::npos) {
      error = FormatText("ファイル\"%s\"が、ありません。", {path});
      return false;
    }
    if (failOpen) {
      error = "壊れています。";
      return false;
    }
    file = path;
    mode = MediaMode::Open;
    return true;
  }
  bool Play(int64_t toMs, std::string&) override {
    log_.calls.push_back(toMs >= 0 ? "play to " + std::to_string(toMs) : "play");
    mode = MediaMode::Playing;
    return true;
  }
  void Stop() override { log_.calls.push_back("stop"), mode = MediaMode::Stopped; }
  void Pause() override { log_.calls.push_back("pause"), mode = MediaMode::Paused; }
  void Resume() override { log_.calls.push_back("resume"), mode = MediaMode::Playing; }
  void Seek(int64_t ms) override { log_.calls.push_back("seek " + std::to_string(ms)); }
  void Close() override {
    log_.calls.push_back("close");
    file.clear();
    mode = MediaMode::NotReady;
  }
  MediaMode Mode() override { return mode; }
  int64_t LengthMs() override { return 1000; }
  int64_t PositionMs() override { return 250; }
  std::string FileName() const override { return file; }
  void SetEndCallback(std::function<void()> callback) override { end = std::move(callback); }

  std::string file;
  MediaMode mode = MediaMode::NotReady;
  std::function<void()> end;
  bool failOpen = false;

 private:
  FakeLog& log_;
};

class FakeMedia : public IMedia {
 public:
  explicit FakeMedia(FakeLog& log) : log_(log) {}
  bool PlayWave(const std::string& path, bool loop, std::string& error) override {
    log_.calls.push_back((loop ? "wave loop " : "wave ") + path);
    if (failWave) error = "broken";
    return !failWave;
  }
  void StopWave() override { log_.calls.push_back("stop wave"); }
  std::unique_ptr<IMediaPlayer> CreatePlayer() override {
    auto player = std::make_unique<FakePlayer>(log_);
    players.push_back(player.get());
    return player;
  }
  void Beep() override { log_.calls.push_back("beep"); }
  std::vector<FakePlayer*> players;
  bool failWave = false;

 private:
  FakeLog& log_;
};

struct FakeSession {
  FakeLog log;
  FakeMedia* media = new FakeMedia(log);
  TMediaSession session{std::unique_ptr<IMedia>(media), nullptr};
  FakePlayer& Main() { return *media->players[0]; }
};

// ---- MCI command strings ------------------------------------------------------

struct MciCase {
  std::vector<const char*> commands;  // run in order; the last one is checked
  const char* result;
  const char* calls;  // every backend call of the whole case
};

TEST(MciStrings, CommandsGiveTheirBackendCallsAndResults) {
  const MciCase cases[] = {
      {{"open a.mid"}, "1", "open a.mid"},
      {{"open a.mid alias m", "open \"b c.mp3\" type MPEGVideo alias 曲ソ"}, "2", "open a.mid|open b c.mp3"},
      {{"open sequencer!a.mid alias m"}, "1", "open a.mid"},
      {{"open a.mid alias m notify wait"}, "1", "open a.mid"},
      {{"open a.mid alias m", "PLAY M"}, "", "open a.mid|play"},
      {{"open a.mid alias m", "play m from 100 to 300 notify"}, "", "open a.mid|seek 100|play to 300"},
      {{"open a.mid alias m", "play m repeat"}, "", "open a.mid|play"},
      {{"open a.mid alias m", "stop m"}, "", "open a.mid|stop"},
      {{"open a.mid alias m", "pause m", "resume m"}, "", "open a.mid|pause|resume"},
      {{"open a.mid alias m", "seek m to start"}, "", "open a.mid|seek 0"},
      {{"open a.mid alias m", "seek m to end"}, "", "open a.mid|seek 1000"},
      {{"open a.mid alias m", "seek m to 500 wait"}, "", "open a.mid|seek 500"},
      {{"open a.mid alias m", "status m mode"}, "open", "open a.mid"},
      {{"open a.mid alias m", "play m", "status m mode"}, "playing", "open a.mid|play"},
      {{"open a.mid alias m", "play m", "stop m", "status m mode"}, "stopped", "open a.mid|play|stop"},
      {{"open a.mid alias m", "play m", "pause m", "Status m Mode"}, "paused", "open a.mid|play|pause"},
      {{"open a.mid alias m", "status m length"}, "1000", "open a.mid"},
      {{"open a.mid alias m", "status m position"}, "250", "open a.mid"},
      {{"open a.mid alias m", "status m ready"}, "true", "open a.mid"},
      {{"open a.mid alias m", "set m time format milliseconds"}, "", "open a.mid"},
      {{"open a.mid alias m", "set m time format ms"}, "", "open a.mid"},
      {{"open a.mid alias m", "close m"}, "", "open a.mid|destroy"},
      {{"open a.mid alias m", "open b.wav alias w", "close all"}, "", "open a.mid|open b.wav|destroy|destroy"},
      {{"open a.mid alias m", "close m", "open a.mid alias m"}, "2", "open a.mid|destroy|open a.mid"},
      // Errors.
      {{""}, "MCIエラー:コマンドがありません。", ""},
      {{"capability m can play"}, "MCIエラー:コマンド\"capability\"は、使えません。", ""},
      {{"play x"}, "MCIエラー:装置\"x\"は、開かれていません。", ""},
      {{"close 表"}, "MCIエラー:装置\"表\"は、開かれていません。", ""},
      {{"open missing.mid"}, "MCIエラー:ファイル\"missing.mid\"が、ありません。", "open missing.mid"},
      {{"open cdaudio"}, "MCIエラー:この装置は使えません。", ""},
      {{"open cdaudio alias cd"}, "MCIエラー:この装置は使えません。", ""},
      {{"open a.mid type vcr"}, "MCIエラー:この装置は使えません。", ""},
      {{"open sequencer"}, "MCIエラー:パラメータが足りません。", ""},
      {{"open"}, "MCIエラー:パラメータが足りません。", ""},
      {{"open a.mid alias"}, "MCIエラー:パラメータが足りません。", ""},
      {{"open a.mid bogus"}, "MCIエラー:パラメータ\"bogus\"が、正しくありません。", ""},
      {{"open a.mid alias m", "open b.mid alias M"}, "MCIエラー:別名\"M\"は、もう使われています。", "open a.mid"},
      {{"open a.mid alias m", "play m from x"}, "MCIエラー:パラメータ\"x\"が、正しくありません。", "open a.mid"},
      {{"open a.mid alias m", "play m from"}, "MCIエラー:パラメータが足りません。", "open a.mid"},
      {{"open a.mid alias m", "play m to 5000"}, "MCIエラー:位置が、範囲の外です。", "open a.mid"},
      {{"open a.mid alias m", "seek m to 5000"}, "MCIエラー:位置が、範囲の外です。", "open a.mid"},
      {{"open a.mid alias m", "seek m"}, "MCIエラー:パラメータが足りません。", "open a.mid"},
      {{"open a.mid alias m", "status m"}, "MCIエラー:パラメータが足りません。", "open a.mid"},
      {{"open a.mid alias m", "status m volume"}, "MCIエラー:パラメータ\"volume\"が、正しくありません。", "open a.mid"},
      {{"open a.mid alias m", "set m time format frames"}, "MCIエラー:パラメータ\"frames\"が、正しくありません。", "open a.mid"},
      {{"open a.mid alias m", "set m audio all off"}, "MCIエラー:パラメータ\"audio\"が、正しくありません。", "open a.mid"},
      {{"open a.mid alias m", "stop m now"}, "MCIエラー:パラメータ\"now\"が、正しくありません。", "open a.mid"},
  };
  for (const MciCase& c : cases) {
    FakeSession fake;
    std::string result;
    for (const char* command : c.commands) result = fake.session.SendMciString(command);
    const std::string label = c.commands.back();
    EXPECT_EQ(result, c.result) << label;
    EXPECT_EQ(fake.log.Text(), c.calls) << label;
  }
}

TEST(MciStrings, StatusModeNamesEveryMode) {
  const char* const texts[] = {"not ready", "stopped", "playing", "recording", "seeking", "paused", "open"};
  for (int mode = 0; mode <= 6; ++mode) {
    FakeSession fake;
    fake.session.SendMciString("open a.mid alias m");
    fake.media->players.back()->mode = static_cast<MediaMode>(mode);
    EXPECT_EQ(fake.session.SendMciString("status m mode"), texts[mode]);
  }
}

TEST(MciStrings, RepeatReplaysFromItsStartAtTheEnd) {
  FakeSession fake;
  fake.session.SendMciString("open a.mid alias m");
  fake.session.SendMciString("play m from 100 to 300 repeat");
  FakePlayer& device = *fake.media->players.back();
  ASSERT_TRUE(device.end);
  device.end();
  EXPECT_EQ(fake.log.Text(), "open a.mid|seek 100|play to 300|seek 100|play to 300");
  fake.session.SendMciString("play m");
  EXPECT_FALSE(device.end);
}

// ---- the play commands ---------------------------------------------------------

class MediaCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterMediaCommands);
      return true;
    }();
    (void)registered;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    frm.media = &fake.session;
  }
  // Runs a command with its argument text.
  void Run(int id, const std::string& argument = std::string()) {
    if (!argument.empty()) frm.base.args.Push(TfrmPino::QuoteRawLiteral(argument));
    frm.handlers.Get(id)(frm);
  }
  std::string ErrorOf(int id, const std::string& argument) {
    try {
      Run(id, argument);
    } catch (const EPino& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
  }
  std::string Repeat() { return frm.base.Held(HeldWord::MediaRepeat)->GetValue(); }

  static constexpr int kPlay = 22, kStop = 23, kState = 210, kPlayRepeat = 318, kMci = 338, kBeep = 409;
  const std::string midi = PINO_TEST_DATA "/media/note.mid";
  const std::string wave = PINO_TEST_DATA "/media/tone.wav";
  FakeSession fake;
  TfrmPino frm;
};

TEST_F(MediaCommandsTest, PlayStateNamesEveryModeAndUnsetForOthers) {
  const char* const texts[] = {"未設定", "停止中", "演奏中", "録音中", "準備中", "一時停止", "再生待ち", "未設定", "未設定"};
  for (int mode = 0; mode <= 8; ++mode) {
    fake.Main().mode = static_cast<MediaMode>(mode == 8 ? -1 : mode);
    Run(kState);
    EXPECT_EQ(frm.Sore().Text(), texts[mode]) << mode;
    EXPECT_EQ(frm.lastTag, "s");
  }
}

TEST_F(MediaCommandsTest, PlayOpensPlaysAndBindsTheNotification) {
  Run(kPlay, midi);
  EXPECT_EQ(fake.log.Text(), "open " + midi + "|play");
  EXPECT_TRUE(fake.session.NotifyBound());
  EXPECT_FALSE(fake.session.repeat);
  // A second file while the first plays: stopped and closed first.
  Run(kPlay, midi);
  EXPECT_EQ(fake.log.Text(), "open " + midi + "|play|stop|close|open " + midi + "|play");
}

TEST_F(MediaCommandsTest, WaveFilesGoToTheWavePlayerLoopingUnlessRepeatIsZero) {
  Run(kPlay, wave);
  frm.base.Held(HeldWord::MediaRepeat)->SetValue("2");
  Run(kPlay, wave);
  EXPECT_EQ(fake.log.Text(), "wave " + wave + "|wave loop " + wave);
  EXPECT_FALSE(fake.session.NotifyBound());
}

TEST_F(MediaCommandsTest, ErrorsOfPlay) {
  EXPECT_EQ(ErrorOf(kPlay, "/nowhere/x.mid"), "[エラー] t.pnt(0行目): ファイル\"/nowhere/x.mid\"が、ありません。");
  // A wave that cannot be played, and the player's own failure as an error
  // line of its message.
  fake.media->failWave = true;
  EXPECT_EQ(ErrorOf(kPlay, wave), "[エラー] t.pnt(0行目): ファイル\"" + wave + "\"を演奏できません。");
  fake.Main().failOpen = true;
  EXPECT_EQ(ErrorOf(kPlay, midi), "[エラー] t.pnt(0行目): 壊れています。");
  EXPECT_FALSE(fake.session.NotifyBound());
}

TEST_F(MediaCommandsTest, NotifyReplaysWithTheRepeatFlagAndClosesWithout) {
  frm.base.Held(HeldWord::MediaRepeat)->SetValue("1");
  Run(kPlay, midi);
  EXPECT_TRUE(fake.session.repeat);
  fake.Main().mode = MediaMode::Stopped;
  fake.Main().end();
  EXPECT_EQ(fake.log.Text(), "open " + midi + "|play|play");
  EXPECT_TRUE(fake.session.NotifyBound());

  frm.base.Held(HeldWord::MediaRepeat)->SetValue("0");
  Run(kPlay, midi);
  fake.log.calls.clear();
  fake.Main().mode = MediaMode::Stopped;
  fake.Main().end();
  EXPECT_EQ(fake.log.Text(), "close");
  EXPECT_FALSE(fake.session.NotifyBound());
  EXPECT_FALSE(fake.Main().end);
  // Without a file nothing happens.
  MediaPlayerNotify(frm);
  EXPECT_EQ(fake.log.Text(), "close");
}

TEST_F(MediaCommandsTest, PlayRepeatRestoresItsVariableAfterSuccessAndFailure) {
  frm.base.Held(HeldWord::MediaRepeat)->SetValue("0");
  Run(kPlayRepeat, midi);
  EXPECT_TRUE(fake.session.repeat);
  EXPECT_EQ(Repeat(), "0");
  EXPECT_FALSE(ErrorOf(kPlayRepeat, "/nowhere/x.mid").empty());
  EXPECT_EQ(Repeat(), "0");
}

TEST_F(MediaCommandsTest, StopStopsThePlayingPlayerElseTheWaveAndCloses) {
  Run(kPlay, midi);
  fake.log.calls.clear();
  Run(kStop);
  EXPECT_EQ(fake.log.Text(), "stop|close");
  fake.log.calls.clear();
  Run(kStop);
  EXPECT_EQ(fake.log.Text(), "stop wave|close");
}

TEST_F(MediaCommandsTest, MciResultsAndBeep) {
  Run(kMci, "open a.mid alias m");
  EXPECT_EQ(frm.Sore().Text(), "1");
  Run(kMci, "status x mode");
  EXPECT_EQ(frm.Sore().Text(), "MCIエラー:装置\"x\"は、開かれていません。");
  EXPECT_EQ(frm.lastTag, "s");
  Run(kBeep);
  EXPECT_EQ(fake.log.calls.back(), "beep");
}

// ---- the null backend ------------------------------------------------------------

TEST(NullMedia, ReadsLengthsAndKeepsTimeByTheClock) {
  int64_t now = 0;
  auto media = CreateNullMedia([&now] { return now; });
  auto player = media->CreatePlayer();
  std::string error;
  ASSERT_TRUE(player->Open(PINO_TEST_DATA "/media/note.mid", error)) << error;
  EXPECT_EQ(player->LengthMs(), 200);  // one quarter note at 0.2 s a quarter
  EXPECT_EQ(player->Mode(), MediaMode::Open);
  int ends = 0;
  player->SetEndCallback([&] { ++ends; });
  ASSERT_TRUE(player->Play(-1, error));
  now = 150;
  EXPECT_EQ(player->PositionMs(), 150);
  player->Pause();
  now = 1000;
  EXPECT_EQ(player->Mode(), MediaMode::Paused);
  player->Resume();
  now = 1049;
  EXPECT_EQ(player->Mode(), MediaMode::Playing);
  now = 1050;
  EXPECT_EQ(player->Mode(), MediaMode::Stopped);
  EXPECT_EQ(ends, 1);
  // Playing at the end starts from the beginning.
  ASSERT_TRUE(player->Play(-1, error));
  EXPECT_EQ(player->PositionMs(), 0);
  player->Close();
  EXPECT_EQ(player->Mode(), MediaMode::NotReady);
  EXPECT_EQ(player->FileName(), "");

  ASSERT_TRUE(player->Open(PINO_TEST_DATA "/media/tone.wav", error)) << error;
  EXPECT_EQ(player->LengthMs(), 100);
}

TEST(NullMedia, RefusesFilesThatAreNotWhatTheirNameSays) {
  auto media = CreateNullMedia([] { return 0; });
  std::string error;
  EXPECT_FALSE(media->PlayWave(PINO_TEST_DATA "/media/note.mid", false, error));
  EXPECT_EQ(error, "ファイル\"" PINO_TEST_DATA "/media/note.mid\"は、WAVEファイルではありません。");
  auto player = media->CreatePlayer();
  EXPECT_FALSE(player->Open(PINO_TEST_DATA "/media/tone.mid", error));
  EXPECT_EQ(error, "ファイル\"" PINO_TEST_DATA "/media/tone.mid\"が、ありません。");
  EXPECT_TRUE(media->PlayWave(PINO_TEST_DATA "/media/tone.wav", true, error));
  // A wave given a MIDI name.
  const std::string fake = ::testing::TempDir() + "not_midi.MID";
  std::ofstream(fake, std::ios::binary) << std::ifstream(PINO_TEST_DATA "/media/tone.wav", std::ios::binary).rdbuf();
  EXPECT_FALSE(player->Open(fake, error));
  EXPECT_EQ(error, "ファイル\"" + fake + "\"は、MIDIファイルではありません。");
  std::remove(fake.c_str());
}

TEST(NullMedia, MidiLengthFollowsTempoChanges) {
  // Format 0, 480 ticks a quarter: a quarter at 120 bpm, then a tempo of
  // 1 s a quarter and another quarter: 1.5 s.
  std::string track = std::string("\x00\x90\x3C\x64", 4) + "\x83\x60" + std::string("\xFF\x51\x03\x0F\x42\x40", 6) +
                      std::string("\x83\x60\x80\x3C\x00", 5) + std::string("\x00\xFF\x2F\x00", 4);
  std::string smf = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) + "MTrk" +
                    std::string("\x00\x00\x00", 3) + static_cast<char>(track.size()) + track;
  int64_t length = 0;
  ASSERT_TRUE(MidiLengthMs(smf, length));
  EXPECT_EQ(length, 1500);
  EXPECT_FALSE(MidiLengthMs(smf.substr(0, smf.size() - 3), length));  // a track cut short
  EXPECT_FALSE(MidiLengthMs("RIFF", length));
}

}  // namespace
}  // namespace pino
