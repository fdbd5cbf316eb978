// The string commands of the script, in groups by file
// (string_<group>_commands.cpp), and the helpers they share.
#include "library/string_commands.h"
#include "core/type_tag.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "core/errors.h"
#include "library/commands.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

void RegisterStringCommands(HandlerTable& table) {
  RegisterStringCutCommands(table);
  RegisterStringSearchCommands(table);
  RegisterStringReplaceCommands(table);
  RegisterStringWidthCommands(table);
  RegisterStringFormatCommands(table);
  RegisterStringCodeCommands(table);
  RegisterStringBinaryCommands(table);
}

namespace strcmd {

namespace {

// A result room larger than this is let go rather than kept.
constexpr size_t kKeptRoom = size_t{64} << 10;
// A result up to this size is copied rather than traded.
constexpr size_t kCopiedResult = 256;

std::string_view CommandName(const TfrmPino& frm) {
  return frm.currentCommand ? std::string_view(frm.currentCommand->name) : std::string_view();
}

}  // namespace

void ThrowArgumentError(TfrmPino& frm, std::string_view detail) {
  throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。%s", CommandName(frm), detail));
}

void ThrowSyntaxError(TfrmPino& frm) {
  throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、文法が正しくないため、実行できません。", CommandName(frm)));
}

void ThrowRangeError() { throw std::out_of_range("範囲チェックエラー"); }

void CheckBuiltSize(TfrmPino& frm, long double bytes) {
  if (bytes > static_cast<long double>(kMaxBuiltText))
    ThrowArgumentError(frm, "作られる文字列が256MBを超えます。");
}

int ArgInt32(TfrmPino& frm) {
  const long double v = std::trunc(static_cast<long double>(frm.GetArgNum()));
  if (!(v >= -2147483648.0L && v <= 2147483647.0L)) ThrowRangeError();
  return static_cast<int>(v);
}

long long ArgIntDef(TfrmPino& frm, long long def) {
  // A whole number reads as its digits would: beyond 32 bits it is no
  // integer argument.
  if (int64_t whole; frm.PopArgWhole(whole)) return whole >= -0x7FFFFFFF && whole <= 0x7FFFFFFF ? whole : def;
  return StrToIntDef(frm.GetArgStr(), def);
}

void SetText(TfrmPino& frm, std::string value) { frm.SetResult(std::move(value), "s"); }

void SetTextView(TfrmPino& frm, std::string_view value) {
  if (const PHashNode& sore = frm.base.Held(HeldWord::Sore)) {
    if (sore->table) sore->table.reset();
    sore->SetText(value);
    SetTypeTag(sore->typeTag, "s");
  }
  SetTypeTag(frm.lastTag, "s");
}

namespace {
std::string& KeptRoom() {
  thread_local std::string room;
  return room;
}
}  // namespace

std::string& ResultText(TfrmPino& frm, std::initializer_list<std::string_view> inputs) {
  const PHashNode& sore = frm.base.Held(HeldWord::Sore);
  if (!sore) {
    KeptRoom().clear();
    return KeptRoom();
  }
  if (const std::string* held = sore->HeldText()) {
    const auto from = reinterpret_cast<uintptr_t>(held->data());
    for (const std::string_view input : inputs) {
      const auto at = reinterpret_cast<uintptr_t>(input.data());
      if (!input.empty() && at >= from && at <= from + held->size()) {
        std::string& room = KeptRoom();
        room.clear();
        return room;
      }
    }
  }
  if (sore->table) sore->table.reset();
  return sore->EmptyTextRoom();
}

std::string& ResultTextOver(TfrmPino& frm, std::string_view input) {
  if (const PHashNode& sore = frm.base.Held(HeldWord::Sore)) {
    if (const std::string* held = sore->HeldText();
        held && !input.empty() && input.data() == held->data() && input.size() == held->size())
      return sore->EditText();  // a number it was read as is dropped
  }
  return ResultText(frm, {input});
}

void SetTextResult(TfrmPino& frm, std::string& made) {
  if (const PHashNode& sore = frm.base.Held(HeldWord::Sore)) {
    if (&made == &KeptRoom()) {
      if (sore->table) sore->table.reset();
      if (made.size() <= kCopiedResult) {
        // A short text is copied into それ's own room.
        sore->SetText(std::string_view(made));
      } else {
        // Traded: the room that comes back is kept for the next result
        // unless it is large.
        sore->EmptyTextRoom().swap(made);
        if (made.capacity() > kKeptRoom) std::string().swap(made);
      }
    }
    SetTypeTag(sore->typeTag, "s");
  }
  SetTypeTag(frm.lastTag, "s");
}

// A whole number of the size the word keeps without its text is stored as
// that number: its digits are written only when something reads them.
void SetNumber(TfrmPino& frm, long long value) {
  constexpr long long kKeptWhole = 1000000000000000LL;  // 10^15
  if (value <= -kKeptWhole || value >= kKeptWhole) return frm.SetResult(FormatInteger(value), "e");
  if (const PHashNode& sore = frm.base.Held(HeldWord::Sore)) {
    sore->table.reset();
    sore->SetWhole(value);
    SetTypeTag(sore->typeTag, "e");
  }
  SetTypeTag(frm.lastTag, "e");
}

void SetValueOnly(TfrmPino& frm, std::string value) {
  THashNode& sore = frm.Sore();
  sore.SetValue(std::move(value));
  frm.lastTag = sore.typeTag;
}

RawArgument ReadRawArgument(TfrmPino& frm) {
  RawArgument a;
  a.word = frm.PopArgWordAsWritten(a.raw);
  a.value = a.word ? a.word->GetValue() : frm.EvalArgText(a.raw);
  return a;
}

void WriteBack(TfrmPino& frm, const PHashNode& word, std::string rest) {
  if (!word || word == frm.base.Held(HeldWord::Sore) || word->reserved) return;
  word->SetValue(std::move(rest));
}

}  // namespace strcmd
}  // namespace pino
