// HTTPダウンロード and HTTPポスト: independent requests that share the
// run's cookies.
#include <memory>
#include <unordered_map>

#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "core/registry.h"
#include "system/commands/commands.h"
#include "system/commands/net_progress.h"
#include "system/http_client.h"
#include "textdata/paths.h"

namespace pino {

namespace {

using namespace syscmd;

struct THttpState {
  THttpClient client;
  std::shared_ptr<TransferStop> stop = std::make_shared<TransferStop>();
};

// The state lives with the interpreter state; this map only finds it again.
THttpState& HttpState(TPinoBase& base) {
  static std::unordered_map<TPinoBase*, std::weak_ptr<THttpState>> states;
  std::shared_ptr<THttpState> state = states[&base].lock();
  if (!state) {
    state = std::make_shared<THttpState>();
    base.ownedObjects.push_back(state);
    states[&base] = state;
  }
  return *state;
}

// The stop button ends the HTTP transfer that runs.
void ArmStopButton(TfrmPino& frm, THttpState& state) {
  IProgressForm* form = ProgressForm(frm);
  if (!form || !ProgressSwitchOn(frm)) return;
  form->SetStopVisible(true);
  form->SetOnStop([stop = state.stop] { stop->requested = true; });
}

// HTTPダウンロード
void CmdHttpDownload(TfrmPino& frm) {
  const std::string local = frm.GetArgStr();
  const std::string url = frm.GetArgStr();
  THttpState& state = HttpState(frm.base);
  if (Refused(frm, local, Quoted(local) + "へ書き込みます。")) return;
  ProgressScope progress(frm, Quoted(url) + " よりHTTPデータ取得中");
  ArmStopButton(frm, state);
  if (frm.loop) frm.loop->ProcessPendingEvents();
  std::string reason;
  if (local.empty() || !state.client.Download(url, OsPath(local), WatchOf(frm, state.stop.get()), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"からのダウンロードに失敗", url));
  }
}

// HTTPポスト: the lines of the text as a form; the response body as それ.
void CmdHttpPost(TfrmPino& frm) {
  const std::string url = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  THttpState& state = HttpState(frm.base);
  ProgressScope progress(frm, Quoted(url) + " よりHTTPポスト中");
  ArmStopButton(frm, state);
  if (frm.loop) frm.loop->ProcessPendingEvents();
  std::string response, reason;
  if (!state.client.PostForm(url, FormUrlEncodeLines(text), response, WatchOf(frm, state.stop.get()), reason)) {
    throw EPino(reason);
  }
  frm.SetResult(std::move(response), "s");
}

}  // namespace

void RegisterHttpCommands(HandlerTable& table) {
  table.Set(236, CmdHttpDownload);
  table.Set(460, CmdHttpPost);
}

}  // namespace pino
