/*
 * Defines the colour and style record used for highlighting, the bracket items and their capped
 * collection, and the fountain that owns the brackets, a reserved-word colour and a reserved-word
 * list. Each TFountainColor setter stores only a changed value and then calls Changed. The
 * fountain hooks its brackets' and reserve colour's OnChange to Broadcast, and TEditorColors hooks
 * every colour it builds to the fountain's notify event list, so edits deep inside a scheme reach
 * the fountain's listeners. Derived property tables extend their base table through ExtendTable,
 * and the SetAll calls group their changes between BeginUpdate and EndUpdate of the notify event
 * list.
 */
#include "editor/fountain.h"

#include "editor/parser.h"

namespace pino {

namespace {
// The four style names, listed in the order of their bit values 1, 2, 4 and 8, for the Style set
// property.
const std::vector<std::string>& FontStyleNames() {
  static const std::vector<std::string> names{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
  return names;
}

// Compares two strings ignoring case for ASCII letters only. Lower-case a to z are shifted down by
// 32 to upper case, and every other byte, CP932 lead bytes included, must match exactly; for
// example "select" equals "Select", but strings of different length are never equal.
bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

// --- TFountainColor -------------------------------------------------------------

const TPropTable& TFountainColor::StaticProperties() {
  using C = TFountainColor;
  static const TPropTable table{{
      ColorProp<C>("BkColor", [](const C& o) { return o.BkColor(); }, [](C& o, TColor v) { o.SetBkColor(v); }),
      ColorProp<C>("Color", [](const C& o) { return o.Color(); }, [](C& o, TColor v) { o.SetColor(v); }),
      SetProp<C>("Style", FontStyleNames(), [](const C& o) { return o.Style(); },
                 [](C& o, int32_t v) { o.SetStyle(static_cast<TFontStyles>(v)); }),
  }};
  return table;
}

void TFountainColor::SetBkColor(TColor v) {
  if (bkColor_ == v) return;
  bkColor_ = v;
  Changed();
}

void TFountainColor::SetColor(TColor v) {
  if (color_ == v) return;
  color_ = v;
  Changed();
}

void TFountainColor::SetStyle(TFontStyles v) {
  // Bits outside the four styles are dropped before the comparison, so 0x13 is stored as 0x3
  // (fsBold and fsItalic). A value that differs only in those dropped bits sends no change notice.
  v &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
  if (style_ == v) return;
  style_ = v;
  Changed();
}

void TFountainColor::Assign(const TFountainColor& source) {
  bkColor_ = source.bkColor_;
  color_ = source.color_;
  style_ = source.style_;
  // Unlike the setters, Assign copies all three fields and calls Changed once even when nothing
  // differed.
  Changed();
}

// --- Items and brackets --------------------------------------------------------------

TFountainColorItem::TFountainColorItem(TNotifyCollection* collection)
    : TCollectionItem(collection), itemColor_(std::make_unique<TFountainColor>()) {
  // Changes to the item's colour are passed to the collection's ChangedProc. An item built without
  // a collection gets no OnChange on its colour.
  if (collection) itemColor_->OnChange = [collection](TPersistent* sender) { collection->ChangedProc(sender); };
}

const TPropTable& TFountainColorItem::StaticProperties() {
  static const TPropTable table{{
      ObjectProp<TFountainColorItem, TFountainColor>(
          "ItemColor", [](TFountainColorItem& o) -> TFountainColor& { return o.ItemColor(); }),
  }};
  return table;
}

const TPropTable& TFountainBracketItem::StaticProperties() {
  using C = TFountainBracketItem;
  static const TPropTable table = ExtendTable(
      TFountainColorItem::StaticProperties(),
      {
          StrProp<C>("LeftBracket", [](const C& o) { return o.LeftBracket(); },
                     [](C& o, const std::string& v) { o.SetLeftBracket(v); }),
          StrProp<C>("RightBracket", [](const C& o) { return o.RightBracket(); },
                     [](C& o, const std::string& v) { o.SetRightBracket(v); }),
      });
  return table;
}

void TFountainBracketItem::SetLeftBracket(std::string_view v) {
  if (leftBracket_ == v) return;
  leftBracket_ = v;
  Changed();
}

void TFountainBracketItem::SetRightBracket(std::string_view v) {
  if (rightBracket_ == v) return;
  rightBracket_ = v;
  Changed();
}

void TFountainBracketItem::Assign(const TFountainBracketItem& source) {
  // The bracket strings are set directly, bypassing the setters' comparison and their Changed
  // calls.
  leftBracket_ = source.leftBracket_;
  rightBracket_ = source.rightBracket_;
  TFountainColorItem::Assign(source);
}

TFountainBracketItem& TFountainBracketCollection::Add() {
  // Once Count reaches kMaxItems, adding raises EEditorError and the collection stays as it was.
  if (Count() >= kMaxItems)
    throw EEditorError("TFountainBracketCollection\r\nYou can not add item over " + std::to_string(kMaxItems));
  return static_cast<TFountainBracketItem&>(TNotifyCollection::Add());
}

std::unique_ptr<TCollectionItem> TFountainBracketCollection::NewItem() {
  return std::make_unique<TFountainBracketItem>(this);
}

void TFountainBracketCollection::Assign(const TFountainBracketCollection& source) {
  // Assigning to itself returns early, because Clear would otherwise destroy the very items it is
  // about to copy.
  if (&source == this) return;
  BeginUpdate();
  Clear();
  // At most kMaxItems items are copied, so an over-long source is cut short rather than making Add
  // throw in the middle of the copy.
  for (int i = 0; i < source.Count() && i < kMaxItems; ++i) Add().Assign(source.Item(i));
  EndUpdate();
}

void TEditorBracketCollection::SetAllBkColor(TColor color) {
  // Every item's colour reports through the collection, and the changes are grouped between the
  // collection's BeginUpdate and EndUpdate.
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) Item(i).ItemColor().SetBkColor(color);
  EndUpdate();
}

void TEditorBracketCollection::SetAllColor(TColor color) {
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) Item(i).ItemColor().SetColor(color);
  EndUpdate();
}

void TEditorBracketCollection::SetAllStyle(TFontStyles style) {
  BeginUpdate();
  for (int i = 0; i < Count(); ++i) Item(i).ItemColor().SetStyle(style);
  EndUpdate();
}

// --- TFountain ----------------------------------------------------------------------

TFountain::TFountain(std::unique_ptr<TFountainBracketCollection> brackets)
    : brackets_(std::move(brackets)), reserve_(std::make_unique<TFountainColor>()) {
  // Both owned parts report their changes through the fountain's Broadcast.
  brackets_->OnChange = Broadcast();
  reserve_->OnChange = Broadcast();
}

TFountain::~TFountain() {
  // Taken out first: a user may remove other notices while it is told.
  auto notices = std::move(freeNotifications_);
  // A moved-from vector is valid but its contents are unspecified, so it is cleared to make sure
  // no notice is left in it.
  freeNotifications_.clear();
  for (auto& n : notices) n.second();
}

int TFountain::AddFreeNotification(std::function<void()> fn) {
  // Handles start from nextFreeHandle_ and rise by one on each call. A handle that is unknown or
  // already removed makes RemoveFreeNotification erase nothing.
  freeNotifications_.emplace_back(nextFreeHandle_, std::move(fn));
  return nextFreeHandle_++;
}

void TFountain::RemoveFreeNotification(int handle) {
  std::erase_if(freeNotifications_, [handle](const auto& n) { return n.first == handle; });
}

const TPropTable& TFountain::StaticProperties() {
  using C = TFountain;
  static const TPropTable table = ExtendTable(
      TFileExtComponent::StaticProperties(),
      {
          CollectionProp<C, TFountainBracketItem>("Brackets", TFountainBracketCollection::kMaxItems,
                                                  [](C& o) -> TFountainBracketCollection& { return o.Brackets(); }),
          ObjectProp<C, TFountainColor>("Reserve", [](C& o) -> TFountainColor& { return o.Reserve(); }),
          StringListProp<C>(
              "ReserveWordList", [](const C& o) -> const std::vector<std::string>& { return o.ReserveWordList(); },
              [](C& o, const std::vector<std::string>& v) { o.SetReserveWordList(v); }),
      });
  return table;
}

void TFountain::SetReserveWordList(const std::vector<std::string>& words) {
  reserveWordList_.Assign(words);
  // The word list is replaced first, and listeners are told only after that through the notify
  // event list.
  notifyEventList_.Changed();
}

bool TFountain::HasItalic(TPersistent& instance) {
  bool italic = false;
  // Only object properties whose object is a TFountainColor are examined. The result is true as
  // soon as any one of them has fsItalic in its style.
  ForEachProperty(instance, [&italic](TPersistent& holder, const TPropInfo& prop) {
    if (prop.Kind != TPropKind::Object) return;
    if (auto* color = dynamic_cast<TFountainColor*>(prop.GetObject(holder)))
      if (color->Style() & fsItalic) italic = true;
  });
  return italic;
}

void TFountain::SetColors(TPersistent& instance, const TFountainColor& source, int which) {
  // The parameter which is a bit mask: 1 copies the background, 2 the colour and 4 the style. For
  // example, which = 3 copies background and colour and leaves every style untouched. Properties
  // named by KeepsColor are skipped.
  ForEachProperty(instance, [&](TPersistent& holder, const TPropInfo& prop) {
    if (prop.Kind != TPropKind::Object || KeepsColor(prop.Name)) return;
    auto* color = dynamic_cast<TFountainColor*>(prop.GetObject(holder));
    if (!color) return;
    if (which & 1) color->SetBkColor(source.BkColor());
    if (which & 2) color->SetColor(source.Color());
    if (which & 4) color->SetStyle(source.Style());
  });
}

// --- TEditorColors --------------------------------------------------------------------

TEditorColors::TEditorColors(TFountain& fountain) : fountain_(fountain) {
  // Each of the ten colours built here reports to the fountain's notify event list rather than to
  // Broadcast. The lambda keeps a reference to the fountain, so the fountain must outlive these
  // colours.
  for (auto* slot : {&ank_, &comment_, &dbcs_, &hit_, &int_, &mail_, &select_, &str_, &symbol_, &url_}) {
    *slot = std::make_unique<TEditorColor>();
    (*slot)->OnChange = [&fountain](TPersistent*) { fountain.NotifyEventList().Changed(); };
  }
  // The selection shows white on navy; the scheme reports nothing while it
  // is being built.
  select_->SetBkColor(0x800000);
  select_->SetColor(0xFFFFFF);
}

const TPropTable& TEditorColors::StaticProperties() {
  using C = TEditorColors;
  static const TPropTable table{{
      ObjectProp<C, TFountainColor>("Ank", [](C& o) -> TFountainColor& { return o.Ank(); }),
      ObjectProp<C, TFountainColor>("Comment", [](C& o) -> TFountainColor& { return o.Comment(); }),
      ObjectProp<C, TFountainColor>("DBCS", [](C& o) -> TFountainColor& { return o.DBCS(); }),
      ObjectProp<C, TFountainColor>("Hit", [](C& o) -> TFountainColor& { return o.Hit(); }),
      ObjectProp<C, TFountainColor>("Int", [](C& o) -> TFountainColor& { return o.Int(); }),
      ObjectProp<C, TFountainColor>("Mail", [](C& o) -> TFountainColor& { return o.Mail(); }),
      ObjectProp<C, TFountainColor>("Reserve", [](C& o) -> TFountainColor& { return o.Reserve(); }),
      ObjectProp<C, TFountainColor>("Select", [](C& o) -> TFountainColor& { return o.Select(); }),
      ObjectProp<C, TFountainColor>("Str", [](C& o) -> TFountainColor& { return o.Str(); }),
      ObjectProp<C, TFountainColor>("Symbol", [](C& o) -> TFountainColor& { return o.Symbol(); }),
      ObjectProp<C, TFountainColor>("Url", [](C& o) -> TFountainColor& { return o.Url(); }),
  }};
  return table;
}

void TEditorColors::Assign(const TEditorColors& source) {
  // Assigning to itself does nothing. Each colour's own Assign sends its notice even when the
  // values are equal.
  if (&source == this) return;
  Ank().Assign(source.Ank());
  Comment().Assign(source.Comment());
  DBCS().Assign(source.DBCS());
  Hit().Assign(source.Hit());
  Int().Assign(source.Int());
  Mail().Assign(source.Mail());
  Reserve().Assign(source.Reserve());
  Select().Assign(source.Select());
  Str().Assign(source.Str());
  Symbol().Assign(source.Symbol());
  Url().Assign(source.Url());
}

// --- TEditorFountain ------------------------------------------------------------------

TEditorFountain::TEditorFountain()
    : TFountain(std::make_unique<TEditorBracketCollection>(this)), colors_(std::make_unique<TEditorColors>(*this)) {}

const TPropTable& TEditorFountain::StaticProperties() {
  using C = TEditorFountain;
  static const TPropTable table = ExtendTable(
      TFountain::StaticProperties(),
      {
          ObjectProp<C, TEditorColors>("Colors", [](C& o) -> TEditorColors& { return o.Colors(); }),
          StrProp<C>("Commenter", [](const C& o) { return o.Commenter; },
                     [](C& o, const std::string& v) { o.Commenter = v; }),
          BoolProp<C>("ControlCode", [](const C& o) { return o.ControlCode; }, [](C& o, bool v) { o.ControlCode = v; }),
          StrProp<C>("HexPrefix", [](const C& o) { return o.HexPrefix; },
                     [](C& o, const std::string& v) { o.HexPrefix = v; }),
          BoolProp<C>("Mail", [](const C& o) { return o.Mail; }, [](C& o, bool v) { o.Mail = v; }),
          StrProp<C>("Quotation", [](const C& o) { return o.Quotation; },
                     [](C& o, const std::string& v) { o.Quotation = v; }),
          BoolProp<C>("Url", [](const C& o) { return o.Url; }, [](C& o, bool v) { o.Url = v; }),
      });
  return table;
}

// The parser is bound to this fountain.
std::unique_ptr<TFountainParser> TEditorFountain::CreateParser() { return std::make_unique<TEditorParser>(this); }

bool TEditorFountain::KeepsColor(std::string_view name) const {
  // Select and Hit are left alone by SetColors, so the SetAll calls never recolour the selection
  // or search hits. The names are compared ignoring ASCII case.
  return SameTextAscii(name, "Select") || SameTextAscii(name, "Hit");
}

void TEditorFountain::SetAll(const TFountainColor& source, int which) {
  // Grouping the calls on the notify event list lets the many colour changes be handled as one
  // update.
  NotifyEventList().BeginUpdate();
  SetColors(*colors_, source, which);
  NotifyEventList().EndUpdate();
}

void TEditorFountain::SetAllBkColor(TColor color) {
  // A fresh colour carries only the given background. With which = 1 only that field is copied, so
  // its other default values are never used.
  TFountainColor source;
  source.SetBkColor(color);
  SetAll(source, 1);
}

void TEditorFountain::SetAllColor(TColor color) {
  TFountainColor source;
  source.SetColor(color);
  SetAll(source, 2);
}

void TEditorFountain::SetAllStyle(TFontStyles style) {
  TFountainColor source;
  source.SetStyle(style);
  SetAll(source, 4);
}

}  // namespace pino
