// File handles: a variable whose value is "(TTextFileStream)" and which the
// state's list of open handles ties to an open stream.
#include <stdio.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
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
  // Moves whenever a handle is opened or closed.
  uint64_t changes = 0;

  // What a name given to a handle command found last: a loop over a file's
  // lines names the same few words on every line. The word holds while the
  // word table keeps its generation and local stamp (a name added or
  // removed, a local word declared moves them); the word's stream while no
  // handle has been opened or closed since.
  struct NameHit {
    std::string name;
    uint64_t generation = ~uint64_t{0};
    uint64_t stamp = 0;
    PHashNode node;
    TTextFileStream* stream = nullptr;
    uint64_t streamAt = ~uint64_t{0};  // `changes` when `stream` was found
  };
  std::array<NameHit, 4> hits;
  size_t nextHit = 0;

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
    // Closed items go, so a script that opens and closes handles in a loop
    // does not grow the list.
    std::erase_if(items, [&](const Item& item) { return !item.stream || item.word.lock() == node; });
    ++changes;
  }
  void Add(const PHashNode& node, std::unique_ptr<TTextFileStream> stream) {
    items.push_back({node, std::move(stream)});
    ++changes;
  }

  // Names are short: compared in place rather than through a library call.
  static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // The record of what `name` finds as a variable (its node null when no
  // word has the name). Good until the next look-up. `guess` is where a
  // caller found its name last (each command mostly names the same word).
  NameHit& Lookup(const THashPn& words, std::string_view name, size_t& guess) {
    NameHit& hit = hits[guess % hits.size()];
    if (hit.generation == words.Generation() && hit.stamp == words.LocalStamp() && SameName(hit.name, name)) [[likely]]
      return hit;
    return LookupAgain(words, name, guess);
  }
  [[gnu::noinline]] NameHit& LookupAgain(const THashPn& words, std::string_view name, size_t& guess) {
    const uint64_t generation = words.Generation();
    const uint64_t stamp = words.LocalStamp();
    for (size_t i = 0; i < hits.size(); ++i) {
      NameHit& hit = hits[i];
      if (hit.generation == generation && hit.stamp == stamp && std::string_view(hit.name) == name) {
        guess = i;
        return hit;
      }
    }
    guess = nextHit;
    NameHit& hit = hits[nextHit];
    nextHit = (nextHit + 1) % hits.size();
    hit.name.assign(name);
    hit.generation = generation;
    hit.stamp = stamp;
    hit.node = words.Find(name, false);
    hit.stream = nullptr;
    hit.streamAt = ~uint64_t{0};
    return hit;
  }
  // The streams of words found without their names (a statement's plan
  // knows them): each record holds its word, so no other word can come to
  // stand at its address while it is kept.
  struct WordHit {
    PHashNode node;
    TTextFileStream* stream = nullptr;
    uint64_t streamAt = ~uint64_t{0};  // `changes` when `stream` was found
  };
  // Each word has its record by its address (two words at one record take
  // turns, each found again when the other has taken it).
  std::array<WordHit, 8> wordHits;

  // The stream of a live word; null when it is no open handle (its value
  // may have been written over since).
  TTextFileStream* StreamOfWord(const THashNode* node) {
    if (node->Text() != kHandleMarker) return nullptr;
    // Mostly the record the last look-up of the same word used.
    const size_t slot = (reinterpret_cast<uintptr_t>(node) / alignof(THashNode)) % wordHits.size();
    const WordHit& hit = wordHits[slot];
    if (hit.node.get() == node && hit.streamAt == changes) [[likely]]
      return hit.stream;
    return StreamOfWordAgain(node);
  }
  [[gnu::noinline]] TTextFileStream* StreamOfWordAgain(const THashNode* node) {
    for (Item& item : items) {
      if (!item.stream) continue;
      PHashNode word = item.word.lock();
      if (word.get() != node) continue;
      WordHit& hit = wordHits[(reinterpret_cast<uintptr_t>(node) / alignof(THashNode)) % wordHits.size()];
      hit.node = std::move(word);
      hit.stream = item.stream.get();
      hit.streamAt = changes;
      return hit.stream;
    }
    return nullptr;
  }

  // The stream of the word a record found; null when it is no open handle
  // (its value may have been written over since).
  TTextFileStream* StreamOf(NameHit& hit) {
    if (!hit.node || hit.node->Text() != kHandleMarker) return nullptr;
    if (hit.streamAt != changes) {
      hit.stream = Find(hit.node);
      hit.streamAt = changes;
    }
    return hit.stream;
  }
};

// The list lives with the state (it goes when the state goes); this map only
// finds it again.
// The last state asked for answers at once: a loop over a file's lines asks
// on every line.
TPinoBase* lastBase = nullptr;
std::weak_ptr<THandleList> lastList;
THandleList* lastRaw = nullptr;

THandleList& HandlesAgain(TPinoBase& base);

inline THandleList& Handles(TPinoBase& base) {
  if (&base == lastBase && !lastList.expired()) [[likely]]
    return *lastRaw;
  return HandlesAgain(base);
}

[[gnu::noinline]] THandleList& HandlesAgain(TPinoBase& base) {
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
std::string_view UnquotedAgain(std::string_view name);

inline std::string_view Unquoted(std::string_view name) {
  if (name.size() < 2 || name.front() != '`' || name.back() != '`') [[likely]]
    return name;
  return UnquotedAgain(name);
}

[[gnu::noinline]] std::string_view UnquotedAgain(std::string_view name) {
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
  list.Add(node, std::move(stream));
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

// The stream of the handle word the top text names, as the statement's
// plan knows the word from an earlier run: the text is dropped unread. Null
// (nothing dropped) when the plan cannot vouch for the word or the word is
// no open handle; the text is then read by name.
TTextFileStream* KnownHandle(TfrmPino& frm, THandleList& list) {
  const PHashNode* known = frm.KnownTopWord();
  if (!known) return nullptr;
  TTextFileStream* stream = list.StreamOfWord(known->get());
  if (stream) frm.base.args.Drop();
  return stream;
}

// What the raw argument text finds as a handle word (its node null when
// there is none).
THandleList::NameHit& RawHandle(TfrmPino& frm, THandleList& list, size_t& guess) {
  // Looked at where it stands, then dropped: finding a word runs nothing.
  TStack& args = frm.base.args;
  if (args.Empty()) return list.Lookup(frm.base.words, {}, guess);
  const std::string_view name = Unquoted(std::as_const(args).Items().back());
  THandleList::NameHit& hit = list.Lookup(frm.base.words, name, guess);
  frm.RememberTopWord(hit.node, name);
  args.Drop();
  return hit;
}

// The stream of a handle word found by name, or EPino "変数"NAME"が見つかりません。".
TTextFileStream& StreamOf(TfrmPino& frm, THandleList& list, THandleList::NameHit& hit) {
  TTextFileStream* stream = list.StreamOf(hit);
  if (!stream) throw EPino(FormatErrorMsg(frm.base, "変数\"%s\"が見つかりません。", hit.node->name));
  return *stream;
}

// ハンドルを閉じる
void CmdCloseHandle(TfrmPino& frm) {
  THandleList& list = Handles(frm.base);
  thread_local size_t guess = 0;
  THandleList::NameHit& hit = RawHandle(frm, list, guess);
  if (!hit.node) return;
  const PHashNode node = hit.node;
  TTextFileStream& stream = StreamOf(frm, list, hit);
  // The lines still held are written here, where a failure can be told.
  Io(frm, [&] { stream.Flush(); });
  list.Close(node);
  node->SetValue("");
  node->typeTag.clear();
  // A local handle word goes with its scope: deleting by name would take
  // a global word of the same name with it.
  if (!frm.base.words.IsLocal(node.get())) frm.base.words.Delete(node->name, false);
}

// ハンドル最後か
void CmdHandleEof(TfrmPino& frm) {
  THandleList& list = Handles(frm.base);
  TTextFileStream* stream = KnownHandle(frm, list);
  if (!stream) {
    thread_local size_t guess = 0;
    THandleList::NameHit& hit = RawHandle(frm, list, guess);
    if (!hit.node) return;
    stream = &StreamOf(frm, list, hit);
  }
  const bool atEnd = Io(frm, [&] { return stream->Eof(); });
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
  THandleList& list = Handles(frm.base);
  thread_local size_t guess = 0;
  THandleList::NameHit& hit = RawHandle(frm, list, guess);
  if (!hit.node) return;
  TTextFileStream& stream = StreamOf(frm, list, hit);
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
TTextFileStream& LineHandle(TfrmPino& frm, THandleList& list, std::string_view name, size_t& guess) {
  TTextFileStream* stream = list.StreamOf(list.Lookup(frm.base.words, name, guess));
  if (!stream) {
    throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"が、ありません。", std::string("ハンドル:").append(name)));
  }
  return *stream;
}

// ハンドルを一行読む
void CmdHandleReadLine(TfrmPino& frm) {
  // The two texts are looked at where they stand and dropped once their
  // words are found (finding and making a word runs nothing); a word the
  // statement's plan knows from an earlier run is taken without its text.
  TStack& args = frm.base.args;
  const std::vector<std::string>& items = std::as_const(args).Items();
  const size_t count = std::min<size_t>(items.size(), 2);
  THandleList& list = Handles(frm.base);
  TTextFileStream* stream = count >= 1 ? KnownHandle(frm, list) : nullptr;
  if (!stream) {
    const std::string_view handleName = count >= 1 ? Unquoted(items.back()) : std::string_view();
    thread_local size_t handleGuess = 0;
    THandleList::NameHit& hit = list.Lookup(frm.base.words, handleName, handleGuess);
    stream = list.StreamOf(hit);
    if (!stream) {
      const std::string name(handleName);
      for (size_t i = 0; i < count; ++i) args.Drop();
      LineHandle(frm, list, name, handleGuess);  // says that there is no such handle
    }
    if (count >= 1) {
      frm.RememberTopWord(hit.node, handleName);
      args.Drop();
    }
  }
  PHashNode made;
  THashNode* target = nullptr;
  if (count >= 2) {
    if (const PHashNode* known = frm.KnownTopWord()) target = known->get();
  }
  if (target) {
    args.Drop();
  } else {
    const std::string_view targetName = count >= 2 ? Unquoted(items.back()) : std::string_view();
    thread_local size_t targetGuess = 0;
    THandleList::NameHit& hit = list.Lookup(frm.base.words, targetName, targetGuess);
    target = hit.node.get();
    if (!target) {
      made = THashNode::CreateVariable(std::string(targetName), false, frm.base.runControl.Count(), "");
      if (count >= 2) args.Drop();
      frm.base.words.Add(made);
      target = made.get();
    } else if (count >= 2) {
      frm.RememberTopWord(hit.node, targetName);
      args.Drop();
    }
  }
  if (target->reserved) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、読取専用です。", target->name));
  // Read into a text kept from line to line, then traded with the word's own
  // text: a loop over a file's lines makes no new text for each line, and a
  // failed read leaves the word as it was.
  thread_local std::string line;
  Io(frm, [&] { stream->ReadLineInto(line); });
  target->table.reset();
  target->EditText().swap(line);
  SetTypeTag(target->typeTag, "s");
  if (line.capacity() > TTextFileStream::kBufferSize) std::string().swap(line);
}

// ハンドルへ一行書く
void CmdHandleWriteLine(TfrmPino& frm) {
  // The handle word as the statement's plan knows it from an earlier run
  // (its name is compared only when the plan cannot vouch for it): good
  // after the value is worked out while the word table is as it was.
  THandleList& list = Handles(frm.base);
  const THashPn& words = frm.base.words;
  thread_local size_t guess = 0;
  const THashNode* known = nullptr;
  if (!frm.base.args.Empty()) {
    if (const PHashNode* word = frm.KnownTopWord()) {
      known = word->get();
    } else {
      const std::string_view name = Unquoted(std::as_const(frm.base.args).Items().back());
      frm.RememberTopWord(list.Lookup(words, name, guess).node, name);
    }
  }
  const uint64_t generation = words.Generation();
  const uint64_t stamp = words.LocalStamp();
  const std::string handleArg = frm.PopArgText();
  // A variable's text is read where it stands; any other value is made in
  // a text kept from line to line (taken while in use: working the argument
  // out may write a line through here again).
  thread_local std::string spare;
  thread_local bool spareInUse = false;
  std::string own;
  std::string& room = spareInUse ? own : spare;
  struct InUse {
    bool& flag;
    bool was;
    ~InUse() { flag = was; }
  } inUse{spareInUse, spareInUse};
  spareInUse = true;
  const std::string_view text = frm.GetArgView(room);
  if (syscmd::SecurityLevel(frm) == 2) return;
  TTextFileStream* stream = nullptr;
  if (known && words.Generation() == generation && words.LocalStamp() == stamp) stream = list.StreamOfWord(known);
  if (!stream) stream = &LineHandle(frm, Handles(frm.base), Unquoted(handleArg), guess);
  Io(frm, [&] { stream->WriteLine(text); });
  if (room.capacity() > TTextFileStream::kBufferSize) std::string().swap(room);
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
