// The media session: the main player with its end notification, and MCI
// command strings over the players of the backend.
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "gui/media.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Runs the main player's end-of-play handling and interprets MCI-style command strings over a map
// of named devices, each of which owns its own backend player. SendMciString wraps RunMci and
// turns any MciFailure or std::exception into a reply that starts with kMciError, so callers
// always get text back. RunMci splits the command into words and handles open on its own path. For
// play, stop, pause, resume, seek, status, set and close, it first looks up the device by its
// lower-cased name. The end callback that BindNotify sets on the main player calls
// MediaPlayerNotify, which replays when session.repeat is set and otherwise closes the player and
// unbinds.
constexpr std::string_view kMciError = "MCIエラー:";

// An MCI failure: its text follows "MCIエラー:".
struct MciFailure {
  std::string text;
};

// Stepping by CharLen moves one whole character at a time, so only ASCII A–Z at character starts
// is lowered and the other bytes of a multibyte character are left alone.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); i += CharLen(out, i)) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

// Splits at blanks; a double-quoted part is one word without its quotes.
// Blanks and the quote are ASCII below 0x40, so no trail byte is one.
std::vector<std::string> SplitMci(std::string_view command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    std::string word;
    while (i < command.size()) {
      const char d = command[i];
      if (d == ' ' || d == '\t' || d == '\r' || d == '\n') break;
      if (d == '"') {
        // An unclosed quote takes the rest of the text. Quoted and unquoted pieces join into one
        // word: a"b c"d gives the single word ab cd.
        const size_t end = command.find('"', i + 1);
        word.append(command.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
        i = end == std::string_view::npos ? command.size() : end + 1;
        continue;
      }
      const size_t n = CharLen(command, i);
      word.append(command.substr(i, n));
      i += n;
    }
    words.push_back(std::move(word));
  }
  return words;
}

[[noreturn]] void Fail(std::string text) { throw MciFailure{std::move(text)}; }
[[noreturn]] void BadParameter(std::string_view word) {
  Fail(FormatText("パラメータ\"%s\"が、正しくありません。", {word}));
}
[[noreturn]] void MissingParameter() { Fail("パラメータが足りません。"); }
[[noreturn]] void NoDevice() { Fail("この装置は使えません。"); }

int64_t Number(const std::string& word) {
  // Only plain digits are accepted, so a sign or an empty word fails. Twelve digits at most keeps
  // the value far inside int64_t, so strtoll cannot overflow.
  if (word.empty() || word.size() > 12) BadParameter(word);
  for (char c : word) {
    if (c < '0' || c > '9') BadParameter(word);
  }
  return std::strtoll(word.c_str(), nullptr, 10);
}

// Device types the players here can be: anything else (CD, videodisc, VCR,
// overlay, scanner …) cannot exist on this machine.
bool PlayableType(const std::string& type) {
  static const char* const kTypes[] = {"waveaudio", "sequencer", "mpegvideo", "avivideo", "digitalvideo", "mpegvideo2"};
  for (const char* t : kTypes) {
    if (type == t) return true;
  }
  return false;
}
bool DeviceTypeName(const std::string& word) {
  static const char* const kTypes[] = {"cdaudio", "videodisc", "vcr", "overlay", "scanner", "dat", "animation", "other", "mmmovie"};
  for (const char* t : kTypes) {
    if (word == t) return true;
  }
  return PlayableType(word);
}

const char* ModeText(MediaMode mode) {
  switch (mode) {
    case MediaMode::NotReady: return "not ready";
    case MediaMode::Stopped: return "stopped";
    case MediaMode::Playing: return "playing";
    case MediaMode::Recording: return "recording";
    // The Loading mode is reported as "seeking". The return after the switch covers values outside
    // the enumerators.
    case MediaMode::Loading: return "seeking";
    case MediaMode::Paused: return "paused";
    case MediaMode::Open: return "open";
  }
  return "not ready";
}

}  // namespace

// media must not be null, because the initializer dereferences it to create the main player.
TMediaSession::TMediaSession(std::unique_ptr<IMedia> media, IEventLoop* loop)
    : media_(std::move(media)), loop_(loop), player_(media_->CreatePlayer()) {}

TMediaSession::~TMediaSession() {
  // The callback is cleared first, so an end notification can no longer reach the form while the
  // session is torn down.
  player_->SetEndCallback(nullptr);
  devices_.clear();
}

void TMediaSession::BindNotify(TfrmPino* frm) {
  notifyFrm_ = frm;
  // The notification comes from the backend's event dispatch: nothing may
  // escape into it.
  player_->SetEndCallback([frm] {
    try {
      // MediaOf throws when the form has no media, and that throw is swallowed here like any
      // other.
      MediaPlayerNotify(*frm);
    } catch (...) {
    }
  });
}

void TMediaSession::UnbindNotify() {
  notifyFrm_ = nullptr;
  player_->SetEndCallback(nullptr);
}

void TMediaSession::CloseAllDevices() { devices_.clear(); }

TMediaSession::Device* TMediaSession::FindDevice(const std::string& name) {
  // Device keys are stored lower-cased, so lookups ignore the case of ASCII letters.
  auto it = devices_.find(AsciiLower(name));
  return it == devices_.end() ? nullptr : &it->second;
}

std::string TMediaSession::SendMciString(std::string_view command) {
  try {
    return RunMci(command);
  } catch (const MciFailure& failure) {
    return std::string(kMciError) + failure.text;
  } catch (const std::exception& e) {
    return std::string(kMciError) + e.what();
  }
}

std::string TMediaSession::RunMci(std::string_view commandText) {
  const std::vector<std::string> words = SplitMci(commandText);
  if (words.empty()) Fail("コマンドがありません。");
  const std::string command = AsciiLower(words[0]);
  auto lower = [&](size_t i) { return i < words.size() ? AsciiLower(words[i]) : std::string(); };

  if (command == "open") {
    if (words.size() < 2) MissingParameter();
    std::string element = words[1];
    std::string type;
    // "type!file" names both.
    if (const size_t bang = element.find('!'); bang != std::string::npos && !element.empty()) {
      // For example, waveaudio!a.wav gives type waveaudio and element a.wav. A later type word
      // overrides this type.
      type = AsciiLower(element.substr(0, bang));
      element = element.substr(bang + 1);
    }
    std::string alias;
    for (size_t i = 2; i < words.size(); ++i) {
      const std::string word = lower(i);
      if (word == "type" || word == "alias") {
        if (i + 1 >= words.size()) MissingParameter();
        (word == "type" ? type : alias) = word == "type" ? lower(i + 1) : words[i + 1];
        ++i;
      } else if (word != "notify" && word != "wait" && word != "shareable") {
        BadParameter(words[i]);
      }
    }
    // A bare device type such as cdaudio fails with NoDevice. A playable type such as waveaudio
    // fails for the missing file instead.
    if (type.empty() && DeviceTypeName(AsciiLower(element))) {
      // A device opened by its type alone: no file to play.
      if (!PlayableType(AsciiLower(element))) NoDevice();
      MissingParameter();
    }
    if (!type.empty() && !PlayableType(type)) NoDevice();
    if (element.empty()) MissingParameter();
    const std::string name = AsciiLower(alias.empty() ? element : alias);
    // The name "all" is refused because close all means every device.
    if (name == "all") BadParameter(alias.empty() ? element : alias);
    if (devices_.count(name)) Fail(FormatText("別名\"%s\"は、もう使われています。", {alias.empty() ? element : alias}));
    Device device;
    device.player = media_->CreatePlayer();
    std::string error;
    // On failure the new player is dropped before nextDeviceId_ moves, so the failed open uses up
    // no id.
    if (!device.player->Open(element, error)) Fail(error);
    device.id = nextDeviceId_++;
    const int id = device.id;
    devices_.emplace(name, std::move(device));
    // The reply to open is the device's numeric id, as text.
    return std::to_string(id);
  }

  static const char* const kDeviceCommands[] = {"play", "stop", "pause", "resume", "seek", "status", "set", "close"};
  bool known = false;
  // The command word is checked before the word count, so an unknown command gets its own message
  // even when no device name follows.
  for (const char* c : kDeviceCommands) known = known || command == c;
  if (!known) Fail(FormatText("コマンド\"%s\"は、使えません。", {words[0]}));
  if (words.size() < 2) MissingParameter();

  if (command == "close") {
    for (size_t i = 2; i < words.size(); ++i) {
      const std::string word = lower(i);
      if (word != "notify" && word != "wait") BadParameter(words[i]);
    }
    if (AsciiLower(words[1]) == "all") {
      devices_.clear();
      return "";
    }
    if (!FindDevice(words[1])) Fail(FormatText("装置\"%s\"は、開かれていません。", {words[1]}));
    devices_.erase(AsciiLower(words[1]));
    return "";
  }

  Device* device = FindDevice(words[1]);
  if (!device) Fail(FormatText("装置\"%s\"は、開かれていません。", {words[1]}));
  IMediaPlayer& player = *device->player;
  // The flags every command takes.
  auto isFlag = [](const std::string& word) { return word == "notify" || word == "wait"; };

  if (command == "play") {
    // A value of -1 means the position was not given; Number never returns a negative value.
    int64_t from = -1, to = -1;
    bool repeat = false, wait = false;
    for (size_t i = 2; i < words.size(); ++i) {
      const std::string word = lower(i);
      if (word == "from" || word == "to") {
        if (i + 1 >= words.size()) MissingParameter();
        (word == "from" ? from : to) = Number(words[i + 1]);
        ++i;
      } else if (word == "repeat") {
        repeat = true;
      } else if (word == "wait") {
        wait = true;
      } else if (word != "notify") {
        BadParameter(words[i]);
      }
    }
    const int64_t length = player.LengthMs();
    // Positions are in milliseconds. With a length of 5000, from 6000 fails, and so do from 3000
    // to 2000.
    if ((from >= 0 && from > length) || (to >= 0 && to > length) || (from >= 0 && to >= 0 && to < from))
      Fail("位置が、範囲の外です。");
    if (from >= 0) player.Seek(from);
    device->repeat = repeat;
    device->from = from >= 0 ? from : 0;
    device->to = to;
    // With repeat, the device player's own end callback seeks back to the start and plays to the
    // same end again. Without repeat, the callback is cleared, so one set by an earlier repeat
    // play does not keep looping.
    if (repeat) {
      IMediaPlayer* p = &player;
      const int64_t start = device->from, end = to;
      player.SetEndCallback([p, start, end] {
        p->Seek(start);
        std::string ignored;
        p->Play(end, ignored);
      });
    } else {
      player.SetEndCallback(nullptr);
    }
    std::string error;
    if (!player.Play(to, error)) Fail(error);
    // Without an event loop, wait is ignored. Otherwise each pause lasts the remaining time
    // clamped to 1–50 ms: 30 ms left waits 30 ms, and 2000 ms left waits 50. The loop stops when
    // the mode leaves Playing or a quit is requested.
    if (wait && loop_) {
      while (player.Mode() == MediaMode::Playing && !loop_->QuitRequested()) {
        const int64_t left = (to >= 0 ? to : player.LengthMs()) - player.PositionMs();
        loop_->Wait(static_cast<int>(std::clamp<int64_t>(left, 1, 50)));
      }
    }
    return "";
  }

  if (command == "stop" || command == "pause" || command == "resume") {
    for (size_t i = 2; i < words.size(); ++i) {
      if (!isFlag(lower(i))) BadParameter(words[i]);
    }
    if (command == "stop") player.Stop();
    if (command == "pause") player.Pause();
    if (command == "resume") player.Resume();
    return "";
  }

  if (command == "seek") {
    // The only accepted form is seek NAME to POS, where POS is start, end or a number of
    // milliseconds.
    if (words.size() < 4 || lower(2) != "to") MissingParameter();
    for (size_t i = 4; i < words.size(); ++i) {
      if (!isFlag(lower(i))) BadParameter(words[i]);
    }
    const std::string where = lower(3);
    int64_t ms = 0;
    if (where == "start") {
      ms = 0;
    } else if (where == "end") {
      ms = player.LengthMs();
    } else {
      ms = Number(words[3]);
      if (ms > player.LengthMs()) Fail("位置が、範囲の外です。");
    }
    player.Seek(ms);
    return "";
  }

  if (command == "status") {
    if (words.size() < 3) MissingParameter();
    for (size_t i = 3; i < words.size(); ++i) {
      if (!isFlag(lower(i))) BadParameter(words[i]);
    }
    const std::string item = lower(2);
    if (item == "mode") return ModeText(player.Mode());
    if (item == "length") return std::to_string(player.LengthMs());
    if (item == "position") return std::to_string(player.PositionMs());
    // The device counts as ready unless it is NotReady or still Loading.
    if (item == "ready") return player.Mode() != MediaMode::NotReady && player.Mode() != MediaMode::Loading ? "true" : "false";
    // BadParameter never returns, so no value is needed after it.
    BadParameter(words[2]);
  }

  // set NAME time format milliseconds|ms
  if (words.size() < 5 || lower(2) != "time" || lower(3) != "format") {
    if (words.size() < 3) MissingParameter();
    BadParameter(words[2]);
  }
  for (size_t i = 5; i < words.size(); ++i) {
    if (!isFlag(lower(i))) BadParameter(words[i]);
  }
  if (lower(4) != "milliseconds" && lower(4) != "ms") BadParameter(words[4]);
  return "";
}

void MediaPlayerNotify(TfrmPino& frm) {
  TMediaSession& session = MediaOf(frm);
  IMediaPlayer& player = session.Player();
  // A notification for a player with no file loaded is ignored.
  if (player.FileName().empty()) return;
  if (session.repeat) {
    // Repeat restarts play only once the player has stopped; -1 plays to the end.
    if (player.Mode() == MediaMode::Stopped) {
      std::string ignored;
      player.Play(-1, ignored);
    }
  } else {
    // Without repeat, the player is closed and the notify is unbound, so later end events no
    // longer call into the form.
    player.Close();
    session.UnbindNotify();
  }
}

TMediaSession& MediaOf(TfrmPino& frm) {
  // A form without a media session raises a runtime_error, which SendMciString callers and the end
  // callback turn into text or swallow.
  if (!frm.media) throw std::runtime_error("音を出す仕組みがありません。");
  return *frm.media;
}

}  // namespace pino
