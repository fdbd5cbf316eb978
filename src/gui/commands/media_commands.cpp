// Sound and media: 演奏, 繰り返し演奏, 演奏停止, 演奏状態, MCI送信, BEEP and
// MML演奏, over the interpreter's media session.
#include <string>

#include "core/errors.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/services.h"
#include "gui/commands/commands.h"
#include "gui/media.h"
#include "gui/model/mml_to_midi.h"
#include "textdata/paths.h"

namespace pino {

namespace {

constexpr const char* kMmlFileName = "~pinotaru_with_moyura_play.mid";

THashNode& RepeatWord(TfrmPino& frm) { return *frm.base.Held(HeldWord::MediaRepeat); }

// Plays a file: a wave through the wave player, anything else through the
// main player with its end notification bound.
void PlayMediaFile(TfrmPino& frm, const std::string& name) {
  TMediaSession& session = MediaOf(frm);
  session.UnbindNotify();
  std::string file = ExtractFromPackedFile(frm.base, name);
  if (file.empty()) file = name;
  file = FindFileInSearchPath(frm.base, file);
  if (!FileExists(file)) throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"が、ありません。", file));
  const std::string repeat = RepeatWord(frm).GetValue();
  std::string error;
  if (MediaKindOf(file) == MediaKind::Wave) {
    if (!session.Media().PlayWave(file, repeat != "0", error))
      throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"を演奏できません。", file));
    return;
  }
  session.repeat = repeat == "1";
  IMediaPlayer& player = session.Player();
  if (player.Mode() == MediaMode::Playing) {
    player.Stop();
    player.Close();
  }
  const MediaMode mode = player.Mode();
  if (mode == MediaMode::Open || mode == MediaMode::Stopped) player.Close();
  if (!player.Open(file, error) || !player.Play(-1, error)) throw EPino(FormatErrorMsg(frm.base, error));
  session.BindNotify(&frm);
}

// 演奏
void CmdPlay(TfrmPino& frm) { PlayMediaFile(frm, frm.GetArgStr()); }

// 繰り返し演奏: 演奏 with 演奏繰り返し at "1"; the old value comes back
// whether the file played or not.
void CmdPlayRepeat(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  THashNode& word = RepeatWord(frm);
  const std::string saved = word.GetValue();
  const std::string savedTag = word.typeTag;
  word.SetValue("1");
  word.typeTag.assign(1, 'e');  // not = "e": GCC 12 warns falsely (-Wrestrict) on that form here
  auto restore = [&] {
    THashNode& again = RepeatWord(frm);
    again.SetValue(saved);
    again.typeTag = savedTag;
  };
  try {
    PlayMediaFile(frm, name);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// 演奏停止
void CmdStopPlaying(TfrmPino& frm) {
  TMediaSession& session = MediaOf(frm);
  IMediaPlayer& player = session.Player();
  if (player.Mode() == MediaMode::Playing)
    player.Stop();
  else
    session.Media().StopWave();
  player.Close();
}

// 演奏状態
void CmdPlayState(TfrmPino& frm) {
  static const char* const kTexts[] = {"未設定", "停止中", "演奏中", "録音中", "準備中", "一時停止", "再生待ち"};
  const int mode = static_cast<int>(MediaOf(frm).Player().Mode());
  frm.SetResult(mode >= 0 && mode <= 6 ? kTexts[mode] : "未設定", "s");
}

// MCI送信: the result text, or "MCIエラー:" and why; never an error.
void CmdSendMci(TfrmPino& frm) {
  const std::string command = frm.GetArgStr();
  frm.SetResult("", "s");
  frm.SetResult(MediaOf(frm).SendMciString(command), "s");
}

// BEEP
void CmdBeep(TfrmPino& frm) { MediaOf(frm).Media().Beep(); }

// MML演奏: the MML as a MIDI file in the temporary folder that TEMPのパス
// names (where a script and the MML documentation look for it), played. The
// file is written under a name of its own there and renamed over the old one.
void CmdPlayMml(TfrmPino& frm) {
  const std::string mml = frm.GetArgStr();
  std::string folder = frm.platform ? frm.platform->SpecialFolderPath(SpecialFolder::Temp) : std::string();
  if (folder.empty()) {
    if (!frm.base.services) throw std::runtime_error("一時フォルダがありません。");
    folder = frm.base.services->GetTempDir();
  }
  const std::string midi = WithTrailingSlash(folder) + kMmlFileName;
  std::string error;
  if (!WriteMmlMidiFile(mml, midi, error)) throw EPino(FormatErrorMsg(frm.base, "dMoyura.dllのエラー。%s", error));
  PlayMediaFile(frm, midi);
}

}  // namespace

void RegisterMediaCommands(HandlerTable& table) {
  table.Set(22, CmdPlay);
  table.Set(23, CmdStopPlaying);
  table.Set(210, CmdPlayState);
  table.Set(318, CmdPlayRepeat);
  table.Set(338, CmdSendMci);
  table.Set(409, CmdBeep);
  table.Set(485, CmdPlayMml);
}

}  // namespace pino
