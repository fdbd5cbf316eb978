// What the DDE and TCP links share: the per-run state they keep with the
// interpreter state, label slots set from a script, the variables an event
// fills and the entry into the script from a socket event.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/pino.h"

namespace pino {

// The state of one kind, made on first use and owned by the interpreter
// state (freed with it).
template <class T>
T& RunState(TfrmPino& frm) {
  static std::unordered_map<TPinoBase*, std::weak_ptr<T>> states;
  std::shared_ptr<T> state = states[&frm.base].lock();
  if (!state) {
    state = std::make_shared<T>(frm);
    frm.base.ownedObjects.push_back(state);
    states[&frm.base] = state;
  }
  return *state;
}

// A label slot: the label's position (nil: none) and the file of its text.
struct TEventLabel {
  ProgPos pos;
  std::string file;
  bool IsSet() const { return !pos.IsNil(); }
};

// Sets the slot from the label argument (raw text): an empty one clears it;
// a word that is no label raises "未定義のラベル…" and leaves it.
void SetEventLabel(TfrmPino& frm, TEventLabel& slot);

// Stores a text in a global system variable, tagged "s".
void SetSystemText(TfrmPino& frm, std::string_view name, std::string value);

// Runs the label from an event of the loop: an error that escapes the run
// is reported like any other and goes no further.
void RunSocketEvent(TfrmPino& frm, const TEventLabel& label);

}  // namespace pino
