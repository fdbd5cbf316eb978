/*
 * Implements a string stack that counts edits, an owning list of named nodes, a line-end index
 * over a text, a stack of run-control frames with a file-name table, and the base object's setup
 * and teardown. Out-of-range accessors return an empty string, null or false rather than throwing.
 * Teardown releases words before parts, then closes loaded libraries and deletes temporary files.
 */
#include "core/pino_base.h"

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/services.h"
#include "platform/text.h"

namespace pino {

// ---------------------------------------------------------------------------
// TStack

std::string TStack::PopFirst() {
  if (items_.empty()) return {};
  // Every mutating call (PopFirst, Insert, Delete) bumps edits_.
  ++edits_;
  std::string first = std::move(items_.front());
  items_.erase(items_.begin());
  return first;
}

std::string TStack::GetAt(int index) const {
  // An out-of-range index gives an empty string, which callers cannot tell apart from an empty
  // item.
  if (index < 0 || index >= Count()) return {};
  return items_[index];
}

void TStack::Insert(int index, std::string text) {
  // The index is clamped into 0..Count(), so Insert(9, s) on three items appends at position 3.
  if (index < 0) index = 0;
  if (index > Count()) index = Count();
  ++edits_;
  items_.insert(items_.begin() + index, std::move(text));
}

void TStack::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  ++edits_;
  items_.erase(items_.begin() + index);
}

std::string TStack::GetText() const {
  std::string out;
  for (const auto& item : items_) {
    out += item;
    // Every item, the last included, gets CRLF: {"a","b"} gives "a\r\nb\r\n", and an empty stack
    // gives "".
    out += "\r\n";
  }
  return out;
}

// ---------------------------------------------------------------------------
// TObjList

TObjNode* TObjList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[index].get();
}

std::unique_ptr<TObjNode> TObjList::SetItem(int index, std::unique_ptr<TObjNode> record) {
  // On a bad index the record is handed back untouched, so the caller keeps ownership; otherwise
  // the swap returns the previous occupant.
  if (index < 0 || index >= Count()) return record;
  std::swap(items_[index], record);
  return record;
}

TObjNode* TObjList::FindByName(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? nullptr : items_[i].get();
}

// Linear scan where the first match wins and null slots are skipped.
int TObjList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i] && items_[i]->name == name) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Run control

TLineList::TLineList(std::string text) : text_(std::move(text)) {
  // The first pass counts terminators, with CRLF counted once, plus one for a possible
  // unterminated last line, so ends_ is allocated once.
  size_t count = 1;
  for (size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'))) ++count;
  ends_.reserve(count);
  size_t start = 0;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '\r' || text_[i] == '\n') {
      // Each entry is the offset of the terminator, an exclusive line end; for "a\r\nb" ends_
      // becomes {1,4}.
      ends_.push_back(i);
      if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // A trailing line without a terminator ends at the text size; empty text leaves ends_ empty.
  if (start < text_.size()) ends_.push_back(text_.size());
}

std::string RunControlKindName(int kind) {
  switch (kind) {
    case kRcThen: return "もし、ならば";
    case kRcElse: return "もし、違えば";
    case kRcFor: return "繰り返す";
    case kRcCount: return "回";
    case kRcCall: return "呼ぶ";
    case kRcEvent: return "イベント";
    case kRcForEach: return "反復";
    case 7: return "不明";
    case kRcCase: return "条件分岐";
    case kRcScope: return "ここから";
    default: return "その他";
  }
}

bool TRunControlStack::Pop(TRunControl& out) {
  // Pop and Peek act only on the current frame.
  if (frame_->empty()) return false;
  out = std::move(frame_->back());
  frame_->pop_back();
  return true;
}

bool TRunControlStack::Peek(int index, TRunControl& out) const {
  if (index < 0 || index >= Count()) return false;
  // Index 0 is the oldest entry, the opposite end from Pop, and the entry is copied, not removed.
  out = (*frame_)[index];
  return true;
}

uint32_t TRunControlStack::FindFileNumber(const std::string& name) {
  // With names {"a","b"}, "b" returns 1, while "c" is appended and returns 2; lastFile_ is set
  // either way.
  for (size_t i = 0; i < fileNames_.size(); ++i) {
    if (fileNames_[i] == name) {
      lastFile_ = static_cast<uint32_t>(i);
      return lastFile_;
    }
  }
  fileNames_.push_back(name);
  lastFile_ = static_cast<uint32_t>(fileNames_.size() - 1);
  return lastFile_;
}

void TRunControlStack::ClearAll() {
  // The frame_ pointer must be re-aimed because the dropped frames may have been current.
  frames_.resize(1);
  frames_.front()->clear();
  depth_ = 0;
  frame_ = frames_.front().get();
}

// ---------------------------------------------------------------------------
// TPinoBase

TPinoBase::TPinoBase() {
  random_.Seed(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

TPinoBase::~TPinoBase() {
  // Words may refer to part records; drop the words first.
  words.Clear();
  while (words.ScopeCount() > 0) words.PopScope();
  parts.Clear();
  for (void* module : dllModules)
    if (module) dlclose(module);
  dllModules.clear();
  // The reader is released before its temporary copy is deleted.
  containerReader.reset();
  // The error_code overloads make failed removals silent, so the destructor does not throw.
  std::error_code ec;
  if (!containerTempCopy.empty())
    std::filesystem::remove(platform::Cp932ToUtf8(containerTempCopy), ec);
  for (const auto& path : extractedFiles) std::filesystem::remove(platform::Cp932ToUtf8(path), ec);
}

}  // namespace pino
