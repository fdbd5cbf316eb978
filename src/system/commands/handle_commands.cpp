// File handles: a variable whose value is "(TTextFileStream)" and which the
// state's list of open handles ties to an open stream.
#include <stdio.h>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "core/pino.h"
#include "core/services.h"
#include "core/type_tag.h"
#include "system/commands/commands.h"
#include "system/text_file_stream.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

using namespace syscmd;

constexpr std::string_view kHandleMarker = "(TTextFileStream)";

// The open handles of one interpreter state. A handle is valid only while
// its variable is the very word it was opened on, so a copied marker text or
// a closed handle finds nothing.
struct THandleList {
  struct Item {
    std::weak_ptr<THashNode> word;
    std::unique_ptr<TTextFileStream> stream;
  };
  std::vector<Item> items;

  // Compares the words' ownership rather than locking each weak pointer: a
  // live node shares its control block only with the word it was opened on.
  static bool Same(const std::weak_ptr<THashNode>& word, const PHashNode& node) {
    return !word.owner_before(node) && !node.owner_before(word) && !word.expired();
  }
  TTextFileStream* Find(const PHashNode& node) {
    for (Item& item : items) {
      if (item.stream && Same(item.word, node)) return item.stream.get();
    }
    return nullptr;
  }
  void Close(const PHashNode& node) {
    for (Item& item : items) {
      if (item.stream && item.word.lock() == node) {
        item.stream.reset();
        item.word.reset();
      }
    }
  }
};

// The list lives with the state (it goes when the state goes); this map only
// finds it again.
THandleList& Handles(TPinoBase& base) {
  // The last state asked for answers at once: a loop over a file's lines
  // asks on every line.
  static TPinoBase* lastBase = nullptr;
  static std::weak_ptr<THandleList> lastList;
  static THandleList* lastRaw = nullptr;
  if (&base == lastBase && !lastList.expired()) return *lastRaw;
  static std::unordered_map<TPinoBase*, std::weak_ptr<THandleList>> lists;
  std::shared_ptr<THandleList> list = lists[&base].lock();
  if (!list) {
    list = std::make_shared<THandleList>();
    base.ownedObjects.push_back(list);
    lists[&base] = list;
  }
  lastBase = &base;
  lastList = list;
  lastRaw = list.get();
  return *list;
}

// A name written in backquotes, without them. The closing backquote must be
// a character of its own: a double-byte character (チ, 形) may end in the
// same byte.
std::string_view Unquoted(std::string_view name) {
  if (name.size() < 2 || name.front() != '`' || name.back() != '`') return name;
  size_t i = 1;
  while (i + 1 < name.size()) i += CharLen(name, i);
  if (i != name.size() - 1) return name;
  return name.substr(1, name.size() - 2);
}

// The stream of a handle word, or EPino "変数"NAME"が見つかりません。".
TTextFileStream& StreamOf(TfrmPino& frm, const PHashNode& node) {
  TTextFileStream* stream = node->Text() == kHandleMarker ? Handles(frm.base).Find(node) : nullptr;
  if (!stream) throw EPino(FormatErrorMsg(frm.base, "変数\"%s\"が見つかりません。", node->name));
  return *stream;
}

// Runs an I/O step; a failure of the stream becomes an error line.
template <class Step>
auto Io(TfrmPino& frm, Step step) {
  try {
    return step();
  } catch (const std::runtime_error& e) {
    if (dynamic_cast<const EPino*>(&e)) throw;
    throw EPino(FormatErrorMsg(frm.base, std::string_view(e.what())));
  }
}

void OpenHandle(TfrmPino& frm, const std::string& handleName, const std::string& file, int mode, bool createFirst) {
  PHashNode node = frm.base.words.Find(handleName, false);
  if (!node) {
    node = THashNode::CreateVariable(handleName, false, frm.base.runControl.Count(), "");
    frm.base.words.Add(node);
  } else if (node->reserved) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、読取専用です。", node->name));
  }
  if (Refused(frm, file, "ファイル" + Quoted(file) + "を操作しようとしています。よろしいですか？")) return;
  if (createFirst && !FileExists(file)) {
    if (!frm.base.services || !frm.base.services->SaveTextToFile(file, "")) FailReadWrite(frm, file);
  }
  auto stream = Io(frm, [&] { return std::make_unique<TTextFileStream>(file, mode); });
  THandleList& list = Handles(frm.base);
  list.Close(node);  // a handle opened again on the same word drops the old stream
  node->SetValue(std::string(kHandleMarker));
  node->typeTag = "s";
  list.items.push_back({node, std::move(stream)});
}

// ハンドルを開く
void CmdOpenHandle(TfrmPino& frm) {
  const std::string file = frm.GetArgStr();
  const std::string raw = frm.PopArgText();
  const std::string handle(Unquoted(raw));
  OpenHandle(frm, handle, file, 2, true);
}

// ハンドルを詳しく開く
void CmdOpenHandleMode(TfrmPino& frm) {
  const int mode = static_cast<int>(static_cast<long long>(frm.GetArgNum()));
  const std::string file = frm.GetArgStr();
  const std::string handle = frm.GetArgStr();
  OpenHandle(frm, handle, file, mode, false);
}

// The handle word named by raw argument text; null when there is none.
PHashNode RawHandle(TfrmPino& frm) {
  const std::string raw = frm.PopArgText();
  return frm.base.words.Find(Unquoted(raw), false);
}

// ハンドルを閉じる
void CmdCloseHandle(TfrmPino& frm) {
  PHashNode node = RawHandle(frm);
  if (!node) return;
  TTextFileStream& stream = StreamOf(frm, node);
  // The lines still held are written here, where a failure can be told.
  Io(frm, [&] { stream.Flush(); });
  Handles(frm.base).Close(node);
  node->SetValue("");
  node->typeTag.clear();
  frm.base.words.Delete(node->name, false);
}

// ハンドル最後か
void CmdHandleEof(TfrmPino& frm) {
  PHashNode node = RawHandle(frm);
  if (!node) return;
  TTextFileStream& stream = StreamOf(frm, node);
  const bool atEnd = Io(frm, [&] { return stream.Eof(); });
  // Kept as a whole number, as a loop over a file's lines tests it on every
  // line: its digit is written only when read as text.
  if (const PHashNode& sore = frm.base.Held(HeldWord::Sore)) {
    sore->table.reset();
    sore->SetWhole(atEnd ? 1 : 0);
    SetTypeTag(sore->typeTag, "e");
  }
  SetTypeTag(frm.lastTag, "e");
}

void SeekRaw(TfrmPino& frm, int origin) {
  PHashNode node = RawHandle(frm);
  if (!node) return;
  TTextFileStream& stream = StreamOf(frm, node);
  Io(frm, [&] { stream.Seek(0, origin); });
}

void CmdHandleToStart(TfrmPino& frm) { SeekRaw(frm, SEEK_SET); }
void CmdHandleToEnd(TfrmPino& frm) { SeekRaw(frm, SEEK_END); }

// ハンドルを移動
void CmdHandleSeek(TfrmPino& frm) {
  const long long offset = static_cast<long long>(frm.GetArgNum());
  PHashNode node = frm.GetArgVar(false);
  TTextFileStream& stream = StreamOf(frm, node);
  Io(frm, [&] { stream.Seek(offset, SEEK_SET); });
}

// ハンドルにバイナリを書く: n bytes of the value; past its end, zero bytes.
void CmdHandleWriteBinary(TfrmPino& frm) {
  const long long count = static_cast<long long>(frm.GetArgNum());
  PHashNode node = frm.GetArgVar(false);
  std::string value = frm.GetArgStr();
  TTextFileStream& stream = StreamOf(frm, node);
  if (count < 1) return;
  value.resize(static_cast<size_t>(count), '\0');
  Io(frm, [&] { stream.WriteBytes(value); });
}

// ハンドルにバイナリを読む
void CmdHandleReadBinary(TfrmPino& frm) {
  const long long count = static_cast<long long>(frm.GetArgNum());
  PHashNode node = frm.GetArgVar(false);
  PHashNode target = frm.GetArgVar(true);
  TTextFileStream& stream = StreamOf(frm, node);
  if (count < 1) return;
  target->SetValue(Io(frm, [&] { return stream.ReadBytes(static_cast<size_t>(count)); }));
}

// The stream of a line command's handle, or "ファイル"ハンドル:NAME"が、ありません。".
TTextFileStream& LineHandle(TfrmPino& frm, std::string_view name) {
  PHashNode node = frm.base.words.Find(name, false);
  TTextFileStream* stream =
      node && node->Text() == kHandleMarker ? Handles(frm.base).Find(node) : nullptr;
  if (!stream) {
    throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"が、ありません。", std::string("ハンドル:").append(name)));
  }
  return *stream;
}

// ハンドルを一行読む
void CmdHandleReadLine(TfrmPino& frm) {
  const std::string handleArg = frm.PopArgText();
  const std::string targetArg = frm.PopArgText();
  const std::string_view targetName = Unquoted(targetArg);
  TTextFileStream& stream = LineHandle(frm, Unquoted(handleArg));
  PHashNode target = frm.base.words.Find(targetName, false);
  if (!target) {
    target = THashNode::CreateVariable(std::string(targetName), false, frm.base.runControl.Count(), "");
    frm.base.words.Add(target);
  } else if (target->reserved) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、読取専用です。", target->name));
  }
  // Read into a text kept from line to line, then traded with the word's own
  // text: a loop over a file's lines makes no new text for each line, and a
  // failed read leaves the word as it was.
  thread_local std::string line;
  Io(frm, [&] { stream.ReadLineInto(line); });
  target->table.reset();
  target->EditText().swap(line);
  SetTypeTag(target->typeTag, "s");
  if (line.capacity() > TTextFileStream::kBufferSize) std::string().swap(line);
}

// ハンドルへ一行書く
void CmdHandleWriteLine(TfrmPino& frm) {
  const std::string handleArg = frm.PopArgText();
  const std::string text = frm.GetArgStr();
  if (syscmd::SecurityLevel(frm) == 2) return;
  TTextFileStream& stream = LineHandle(frm, Unquoted(handleArg));
  Io(frm, [&] { stream.WriteLine(text); });
}

}  // namespace

void RegisterHandleCommands(HandlerTable& table) {
  table.Set(331, CmdOpenHandle);
  table.Set(422, CmdOpenHandleMode);
  table.Set(334, CmdCloseHandle);
  table.Set(335, CmdHandleEof);
  table.Set(336, CmdHandleToStart);
  table.Set(337, CmdHandleToEnd);
  table.Set(419, CmdHandleSeek);
  table.Set(420, CmdHandleWriteBinary);
  table.Set(421, CmdHandleReadBinary);
  table.Set(332, CmdHandleReadLine);
  table.Set(333, CmdHandleWriteLine);
}

}  // namespace pino
