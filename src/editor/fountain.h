// Syntax-colouring schemes ("fountains"): the colours of the token classes,
// the bracket pairs (regions such as block comments that may span rows), the
// reserved words, and the parser that splits rows into tokens.
//
// Every change of a colour, of the brackets or of the word list is told to
// each listener of the scheme's NotifyEventList (the editors that use it),
// which then re-parse and repaint.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/editor_types.h"
#include "editor/notify.h"
#include "editor/settings_stream.h"

namespace pino {

class TFountain;
class TFountainParser;

// The colour of a token class: background, text colour and font style.
// clNone means the editor's own background or font colour.
class TFountainColor : public TNotifyPersistent {
 public:
  const char* ClassName() const override { return "TFountainColor"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }

  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);
  // Copies all three and reports one change.
  void Assign(const TFountainColor& source);

 private:
  TColor bkColor_ = clNone;
  TColor color_ = clNone;
  TFontStyles style_ = 0;
};

class TEditorColor : public TFountainColor {
 public:
  const char* ClassName() const override { return "TEditorColor"; }
};

class TFountainColorItem : public TCollectionItem {
 public:
  explicit TFountainColorItem(TNotifyCollection* collection);
  const char* ClassName() const override { return "TFountainColorItem"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }

  TFountainColor& ItemColor() const { return *itemColor_; }
  void Assign(const TFountainColorItem& source) { itemColor_->Assign(*source.itemColor_); }

 private:
  std::unique_ptr<TFountainColor> itemColor_;
};

// A bracket pair: from LeftBracket to RightBracket (byte for byte,
// case-sensitive), coloured with ItemColor.
class TFountainBracketItem : public TFountainColorItem {
 public:
  using TFountainColorItem::TFountainColorItem;
  const char* ClassName() const override { return "TFountainBracketItem"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }

  const std::string& LeftBracket() const { return leftBracket_; }
  void SetLeftBracket(std::string_view v);
  const std::string& RightBracket() const { return rightBracket_; }
  void SetRightBracket(std::string_view v);
  void Assign(const TFountainBracketItem& source);

 private:
  std::string leftBracket_;
  std::string rightBracket_;
};

// At most 14 brackets: a row stores the open bracket in four bits.
class TFountainBracketCollection : public TNotifyCollection {
 public:
  static constexpr int kMaxItems = 14;
  using TNotifyCollection::TNotifyCollection;
  const char* ClassName() const override { return "TFountainBracketCollection"; }

  // Raises EEditorError when the collection is full; nothing changes then.
  TFountainBracketItem& Add() override;
  TFountainBracketItem& Item(int i) const { return static_cast<TFountainBracketItem&>(TNotifyCollection::Item(i)); }
  void Assign(const TFountainBracketCollection& source);

 protected:
  std::unique_ptr<TCollectionItem> NewItem() override;
};

class TEditorBracketCollection : public TFountainBracketCollection {
 public:
  using TFountainBracketCollection::TFountainBracketCollection;
  const char* ClassName() const override { return "TEditorBracketCollection"; }
  // Set one attribute of every item's colour; one change at the end.
  void SetAllBkColor(TColor color);
  void SetAllColor(TColor color);
  void SetAllStyle(TFontStyles style);
};

// The scheme framework. The file-extension list names the files it serves.
class TFountain : public TFileExtComponent {
 public:
  ~TFountain() override;
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }

  TFountainBracketCollection& Brackets() const { return *brackets_; }
  void SetBrackets(const TFountainBracketCollection& v) { brackets_->Assign(v); }
  TFountainColor& Reserve() const { return *reserve_; }
  void SetReserve(const TFountainColor& v) { reserve_->Assign(v); }
  const TSortedStringList& ReserveWordList() const { return reserveWordList_; }
  // Sorted, duplicates dropped; the listeners are told.
  void SetReserveWordList(const std::vector<std::string>& words);
  TNotifyEventList& NotifyEventList() { return notifyEventList_; }
  // Called when the scheme is destroyed, so that a user lets go of it.
  int AddFreeNotification(std::function<void()> fn);
  void RemoveFreeNotification(int handle);

  // A new parser of this scheme's kind.
  virtual std::unique_ptr<TFountainParser> CreateParser() = 0;
  // True when any colour reachable from the object (a colour property, a
  // bracket's colour, the reserved-word colour) has the italic style.
  bool HasItalic(TPersistent& instance);
  // Copies attributes of source into every colour reachable from the
  // object: which is a set of 1 BkColor, 2 Color, 4 Style.
  void SetColors(TPersistent& instance, const TFountainColor& source, int which);

 protected:
  explicit TFountain(std::unique_ptr<TFountainBracketCollection> brackets);
  // A colour property the change-all operations leave alone.
  virtual bool KeepsColor(std::string_view) const { return false; }
  // A change handler that tells the listeners.
  TNotifyEvent Broadcast() {
    return [this](TPersistent*) { notifyEventList_.Changed(); };
  }

 private:
  TNotifyEventList notifyEventList_{this};
  std::unique_ptr<TFountainBracketCollection> brackets_;
  std::unique_ptr<TFountainColor> reserve_;
  TSortedStringList reserveWordList_;
  std::vector<std::pair<int, std::function<void()>>> freeNotifications_;
  int nextFreeHandle_ = 1;
};

// The eleven colours of the editor's own scheme. Reserve is the scheme's
// reserved-word colour itself.
class TEditorColors : public TNotifyPersistent {
 public:
  explicit TEditorColors(TFountain& fountain);
  const char* ClassName() const override { return "TEditorColors"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }

  TEditorColor& Ank() const { return *ank_; }
  TEditorColor& Comment() const { return *comment_; }
  TEditorColor& DBCS() const { return *dbcs_; }
  TEditorColor& Hit() const { return *hit_; }
  TEditorColor& Int() const { return *int_; }
  TEditorColor& Mail() const { return *mail_; }
  TFountainColor& Reserve() const { return fountain_.Reserve(); }
  TEditorColor& Select() const { return *select_; }
  TEditorColor& Str() const { return *str_; }
  TEditorColor& Symbol() const { return *symbol_; }
  TEditorColor& Url() const { return *url_; }
  void Assign(const TEditorColors& source);

 private:
  TFountain& fountain_;
  std::unique_ptr<TEditorColor> ank_, comment_, dbcs_, hit_, int_, mail_, select_, str_, symbol_, url_;
};

// The editor's default scheme. Commenter, ControlCode, HexPrefix, Mail,
// Quotation and Url are plain values: setting them tells nobody.
class TEditorFountain : public TFountain {
 public:
  TEditorFountain();
  const char* ClassName() const override { return "TEditorFountain"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }

  TEditorBracketCollection& Brackets() const { return static_cast<TEditorBracketCollection&>(TFountain::Brackets()); }
  TEditorColors& Colors() const { return *colors_; }
  void SetColors(const TEditorColors& v) { colors_->Assign(v); }
  using TFountain::SetColors;

  std::string Commenter;
  bool ControlCode = false;
  std::string HexPrefix;
  bool Mail = false;
  std::string Quotation;
  bool Url = false;

  std::unique_ptr<TFountainParser> CreateParser() override;
  // The change-all buttons: every colour but Select and Hit; one change.
  void SetAllBkColor(TColor color);
  void SetAllColor(TColor color);
  void SetAllStyle(TFontStyles style);

 protected:
  bool KeepsColor(std::string_view name) const override;

 private:
  void SetAll(const TFountainColor& source, int which);
  std::unique_ptr<TEditorColors> colors_;
};

}  // namespace pino
