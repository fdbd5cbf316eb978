// Registration of the built-in words and the handler table. The vocabulary
// itself is data (builtin_words.h); this is the routine that fills the word
// table and the handler table from it at every program start.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pino.h"

namespace pino {

// One area's handlers: each handler file exports one of these, which sets
// its (id, handler) pairs.
using HandlerRegistration = void (*)(HandlerTable&);

// Areas built above the core (windows, files, network …) add their
// registration here once, before the first program start; registering the
// same function twice has no further effect.
void AddHandlerRegistration(HandlerRegistration registration);

// The handler that does nothing (ならば, 違えば/でなければ, なら and the
// unnamed ids of the list).
void NopCommandHandler(TfrmPino& pino);

// Empties the table and fills it: the empty handlers, every area's handlers,
// then the unnamed ids that reuse another id's handler.
void InitCommandHandlers(HandlerTable& table);

// The management numbers of the system words: each may be used once per
// registration run.
class TManagementNumbers {
 public:
  void Clear() { used_.fill(false); }
  // Marks the number; a number outside 0..255 raises std::out_of_range, a
  // number already used raises std::runtime_error with
  // name + "は既に使われている管理番号" + number + "が指定されてます。".
  void Mark(std::string_view name, int number);

 private:
  std::array<bool, kManagementNumberLimit> used_{};
};

// A command word: reserved, kind 0, the name normalised.
PHashNode RegisterCommand(THashPn& words, std::string_view name, std::string_view pattern, int id);
// A system variable (kind 3, id -1, name as written); a constant is the same
// word reserved.
PHashNode RegisterSystemVariable(THashPn& words, TManagementNumbers& numbers, std::string_view name,
                                 std::string value, std::string_view typeTag, int number);
PHashNode RegisterSystemConstant(THashPn& words, TManagementNumbers& numbers, std::string_view name,
                                 std::string value, std::string_view typeTag, int number);

// The value of コマンドライン引数: parameters n to the last joined by CR LF,
// n being the started file's index (StartedParameterIndex). Also gives the
// started file's folder (母艦のパス, the base folder) and path.
struct CommandLineText {
  std::string text;
  std::string folder;
  std::string programPath;
};
CommandLineText GetCommandLineText(const TPinoBase& base, std::span<const std::string> parameters);

}  // namespace pino
