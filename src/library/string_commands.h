// What the string command groups share: their registration, the argument
// readers of their calling convention and the read-back rules of the
// commands that cut a piece out of a variable.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "core/pino.h"

namespace pino {

// One registration per group file; RegisterStringCommands calls them all.
void RegisterStringCutCommands(HandlerTable& table);
void RegisterStringSearchCommands(HandlerTable& table);
void RegisterStringReplaceCommands(HandlerTable& table);
void RegisterStringWidthCommands(HandlerTable& table);
void RegisterStringFormatCommands(HandlerTable& table);
void RegisterStringCodeCommands(HandlerTable& table);
void RegisterStringBinaryCommands(HandlerTable& table);

namespace strcmd {

// Texts a command builds (repeats, padding, reserved room, wrapped lines)
// stay below this size; a larger one is refused before it is made.
constexpr size_t kMaxBuiltText = size_t{256} << 20;

// "\"name\"命令の引数に誤りがあります。" as an error line, the name being the
// running command's; `detail` follows the message.
[[noreturn]] void ThrowArgumentError(TfrmPino& frm, std::string_view detail = {});
// "\"name\"は、文法が正しくないため、実行できません。" as an error line.
[[noreturn]] void ThrowSyntaxError(TfrmPino& frm);
// The run-time library's range error ("範囲チェックエラー").
[[noreturn]] void ThrowRangeError();
// Refuses to build a text of more than kMaxBuiltText bytes.
void CheckBuiltSize(TfrmPino& frm, long double bytes);

// A numeric argument: its number cut toward zero, which must fit 32 bits.
int ArgInt32(TfrmPino& frm);
// A text argument read as an integer (decimal or "$" hexadecimal); any other
// text gives `def`.
long long ArgIntDef(TfrmPino& frm, long long def);

void SetText(TfrmPino& frm, std::string value);
// The same for a piece of a text (which may be それ's own), copied into
// それ's room.
void SetTextView(TfrmPino& frm, std::string_view value);
// Where a handler that has read all its arguments makes its text result:
// それ's own room when none of `inputs` (what the result is made from) is
// held there, so the result is not copied again; else a room kept from
// call to call. SetTextResult then makes it それ's value. Nothing that runs
// script code may come between the two (so the kept room is never in use
// twice), and the result is made into an empty text.
std::string& ResultText(TfrmPino& frm, std::initializer_list<std::string_view> inputs);
void SetTextResult(TfrmPino& frm, std::string& made);
// ResultText for a result made over a copy of its input, each character
// written where it stands: when the input is それ's whole text, that text
// itself, changed in place.
std::string& ResultTextOver(TfrmPino& frm, std::string_view input);
void SetNumber(TfrmPino& frm, long long value);
// Writes それ's value and leaves its type tag as it was.
void SetValueOnly(TfrmPino& frm, std::string value);

// A raw argument naming a variable: the word found under the unevaluated
// text, or else the text evaluated.
struct RawArgument {
  std::string raw;
  PHashNode word;     // null when the text named no word
  std::string value;  // the word's value or the evaluated text
};
RawArgument ReadRawArgument(TfrmPino& frm);
// Writes what is left after a cut back into the word the argument named;
// never into それ (it holds the cut piece), nor into a read-only word, nor
// anywhere when the argument was a value rather than a word.
void WriteBack(TfrmPino& frm, const PHashNode& word, std::string rest);

}  // namespace strcmd
}  // namespace pino
