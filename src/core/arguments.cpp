// Argument matching and the handler calling convention.
//
// The executor pushes every argument as its unevaluated text followed by the
// particle that marked it. Matching takes the texts for the command's
// pattern items (the last item first), strips the particles and leaves the
// texts on the stack in pattern order, the last item's text on top.
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/out_of_memory.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "core/type_tag.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

constexpr int kMaxStackTexts = 5000;


bool IsLiteralStart(std::string_view text, size_t pos) {
  const char c = CharAt(text, pos);
  return c == '"' || c == '`' || IsHereTextStart(text, pos);
}

bool IsComma(char c) { return c == ',' || static_cast<unsigned char>(c) == 0xA4; }

// The pattern's items: split at ",", trimmed of spaces, one leading "?"
// removed; what remains is the item's particle.
std::vector<std::string> PatternItems(std::string_view pattern) {
  std::vector<std::string> items;
  if (pattern.empty()) return items;
  size_t start = 0;
  for (;;) {
    size_t comma = pattern.find(',', start);
    std::string_view item = pattern.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty() && item.front() == '?') item.remove_prefix(1);
    items.emplace_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

// True when a character starts at `from` (0 < from <= size), found from the
// bytes before it rather than by reading the text from its start. A byte
// that cannot lead a double-byte character ends a character, so a character
// starts after it; the lead-range bytes between it and `from` pair up from
// there, each lead taking the byte after it (a lead that is the text's last
// byte stands alone).
bool StartsCharacter(std::string_view text, size_t from) {
  size_t run = 0;
  while (run < from && IsLeadByte(static_cast<unsigned char>(text[from - 1 - run]))) ++run;
  return run % 2 == 0 || from == text.size();
}

// The last n bytes of a text when they start on a character boundary; a
// tail that would start at a trail byte matches nothing.
bool TailOf(std::string_view text, size_t n, std::string_view& tail) {
  if (n > text.size()) return false;
  const size_t from = text.size() - n;
  if (from > 0 && !StartsCharacter(text, from)) return false;
  tail = text.substr(from);
  return true;
}

// Two-byte characters compared as their two bytes.
bool SameChar(std::string_view a, const char (&ch)[3]) { return a[0] == ch[0] && a[1] == ch[1]; }

// Particles are a few bytes: compared here rather than through a library
// call.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

[[noreturn]] void StackFull(TPinoBase& base) {
  throw EPino(FormatErrorMsg(base, "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
}

[[noreturn]] void RangeError() { throw std::out_of_range("範囲チェックエラー"); }

}  // namespace

bool TfrmPino::ParticleMatches(std::string_view tail, std::string_view particle) {
  if (SameBytes(tail, particle)) return true;
  // The particles that stand for each other are single two-byte characters.
  if (tail.size() != 2 || particle.size() != 2) return false;
  auto pair = [&](const char (&a)[3], const char (&b)[3]) {
    return (SameChar(tail, a) && SameChar(particle, b)) || (SameChar(tail, b) && SameChar(particle, a));
  };
  return pair("と", "を") || pair("の", "を") || pair("に", "へ");
}

bool TfrmPino::EndsInParticle(std::string_view text, std::string_view particle) {
  std::string_view tail;
  return TailOf(text, particle.size(), tail) && ParticleMatches(tail, particle);
}

namespace {
// From text `from` on, the first text of the stack that ends in the first
// part of `particle` and is directly followed by a text that is exactly the
// rest (npos: none).
size_t SplitParticleAt(const std::vector<std::string>& texts, const std::string& particle, size_t from) {
  for (size_t k = from; k + 1 < texts.size(); ++k) {
    const std::string& rest = texts[k + 1];
    if (rest.empty() || rest.size() >= particle.size()) continue;
    if (particle.compare(particle.size() - rest.size(), rest.size(), rest) != 0) continue;
    std::string_view head = std::string_view(particle).substr(0, particle.size() - rest.size());
    std::string_view tail;
    if (TailOf(texts[k], head.size(), tail) && tail == head) return k;
  }
  return std::string::npos;
}
}  // namespace

// A particle that reads as two words (へ飛ぶ of タイマー設定: 発火へ|飛ぶ, the
// reader ends a word after a particle) is joined again when the pattern asks
// for it: a text ending in the first part directly followed by a text that is
// exactly the rest.
void TfrmPino::JoinSplitParticles(const std::vector<std::string>& items) {
  std::vector<std::string>& texts = base.args.Items();
  for (const std::string& particle : items) {
    for (size_t k = 0; (k = SplitParticleAt(texts, particle, k)) != std::string::npos; ++k) {
      texts[k] += texts[k + 1];
      texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      joinedAt_.push_back(k);
    }
  }
}

// Whether JoinSplitParticles would join two texts of the stack.
bool TfrmPino::JoinsSplitParticles(const std::vector<std::string>& items) const {
  for (const std::string& particle : items)
    if (SplitParticleAt(base.args.Items(), particle, 0) != std::string::npos) return true;
  return false;
}

bool TfrmPino::MatchArguments(const THashNode& node) {
  TStack& stack = base.args;
  matchedEitherWay_ = false;
  matchedInOrder_ = false;
  joinedAt_.clear();
  if (node.pattern.empty()) {
    // No items: nothing to match, nothing missing.
    base.omittedArgument = false;
    matchedEitherWay_ = true;
    if (stack.Count() > kMaxStackTexts) StackFull(base);
    return true;
  }
  // A pattern is split once: the same few patterns are matched at every call.
  const std::vector<std::string>& items = runCache.PatternOf(&node, node.pattern, PatternItems);
  const int itemCount = static_cast<int>(items.size());
  // Joined texts are matched differently with bare arguments, which join
  // none.
  bool joins = false;
  if (stack.Count() > 1) {
    const int before = stack.Count();
    if (!base.bareArguments)
      JoinSplitParticles(items);
    else
      joins = JoinsSplitParticles(items);
    joins = joins || stack.Count() != before;
  }

  // One text missing: それ stands for the first argument.
  if (itemCount - 1 == stack.Count()) {
    stack.Insert(0, base.bareArguments ? std::string("それ") : "それ" + items[0]);
    base.omittedArgument = true;
  } else {
    base.omittedArgument = false;
  }
  if (itemCount > stack.Count()) {
    throw EPino(FormatErrorMsg(base, "\"%s\"命令の引数に誤りがあります。\"%s\"の形式で指定してください。引数が少ないです。",
                               node.name, node.pattern));
  }

  std::vector<std::string>& texts = stack.Items();
  // Mostly the texts stand in pattern order on top of the stack already,
  // each ending in its item's particle: they lose their particles where they
  // are. The search below would take exactly these texts (the topmost text
  // matching each item, the last item first).
  {
    const size_t first = texts.size() - static_cast<size_t>(itemCount);
    bool inOrder = true;
    if (!base.bareArguments) {
      for (int i = itemCount - 1; i >= 0 && inOrder; --i)
        inOrder = EndsInParticle(texts[first + static_cast<size_t>(i)], items[static_cast<size_t>(i)]);
    }
    if (inOrder) {
      // Every text ending in its item's particle: bare arguments or not,
      // the same texts are left.
      bool eachEnds = !joins;
      for (int i = 0; i < itemCount; ++i) {
        const std::string& particle = items[static_cast<size_t>(i)];
        std::string& text = texts[first + static_cast<size_t>(i)];
        // In bare mode a text whose tail does not match keeps all its
        // characters.
        if (!base.bareArguments || EndsInParticle(text, particle))
          text.resize(text.size() - particle.size());
        else
          eachEnds = false;
      }
      matchedEitherWay_ = eachEnds;
      matchedInOrder_ = true;
      if (stack.Count() > kMaxStackTexts) StackFull(base);
      return true;
    }
  }

  // Matching evaluates nothing, so one buffer serves every call.
  std::vector<std::string>& taken = runCache.matchedTexts;
  taken.clear();
  for (int i = itemCount - 1; i >= 0; --i) {
    const std::string& particle = items[static_cast<size_t>(i)];
    int found = -1;
    if (base.bareArguments) {
      found = stack.Count() - 1;
    } else {
      for (int k = stack.Count() - 1; k >= 0; --k) {
        if (EndsInParticle(texts[static_cast<size_t>(k)], particle)) {
          found = k;
          break;
        }
      }
    }
    if (found < 0) {
      throw EPino(FormatErrorMsg(base, "\"%s\"命令の引数に誤りがあります。\"%s\"の形式で指定してください。\"%s\"",
                                 node.name, node.pattern, particle));
    }
    std::string text = std::move(texts[static_cast<size_t>(found)]);
    stack.Delete(found);
    // StripArgumentParticle: the matched particle leaves the text (in bare
    // mode a text whose tail does not match keeps all its characters).
    if (EndsInParticle(text, particle)) text.resize(text.size() - particle.size());
    taken.push_back(std::move(text));
  }
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) stack.Push(std::move(*it));

  if (stack.Count() > kMaxStackTexts) StackFull(base);
  return true;
}

const std::vector<std::string>& TfrmPino::PatternItemsOf(const THashNode& node) {
  return runCache.PatternOf(&node, node.pattern, PatternItems);
}

PHashNode TfrmPino::LookUpCommandWord(std::string_view name) {
  if (!runCache.enabled) return base.words.Find(name, true);
  const uint64_t generation = base.words.Generation();
  TRunCache::TWordHit& hit = runCache.WordHit(name, generation);
  PHashNode node = base.words.Find(name, true);
  if (node && base.words.IsLocal(node.get())) return node;
  hit.name.assign(name);
  hit.generation = generation;
  hit.node = node;
  return node;
}

void TfrmPino::CallBuiltinCommand(const PHashNode& node) {
  MatchArguments(*node);
  RunCommandHandler(node);
}

void TfrmPino::RunCommandHandler(const PHashNode& node) {
  // A command whose handler is not built yet says so; it never succeeds
  // silently.
  const int id = node->id;
  CommandHandler handler = handlers.Get(id);
  if (!handler && loadHandlerModule && loadHandlerModule()) handler = handlers.Get(id);
  if (!handler && id >= 0 && id < kHandlerSlotCount)
    throw EPino(FormatErrorMsg(base, "『%s』命令は、まだ使えません。", node->name));
  try {
    if (currentCommand != node) currentCommand = node;
    if (id < 0 || id >= kHandlerSlotCount) RangeError();
    handler(*this);
  } catch (...) {
    RethrowAsCommandError(*node);
  }
}

void TfrmPino::RethrowAsCommandError(const THashNode& node) {
  try {
    throw;
  } catch (const std::exception& e) {
    // The reason stays on the line whatever raised it: an error label sees
    // only this line in エラーメッセージ. A reason that is already an error
    // line gives its message without its own file and line.
    const std::string message = ExceptionText(e);
    std::string_view reason = message;
    if (reason.starts_with("[エラー] ")) {
      const size_t at = reason.find("行目): ");
      if (at != std::string_view::npos) reason.remove_prefix(at + std::string_view("行目): ").size());
    }
    throw EPino(FormatErrorMsg(base, "『%s』命令の実行中にエラー。理由は、%s", node.name, reason));
  } catch (...) {
    throw EPino(FormatErrorMsg(base, "『%s』命令の実行中にエラー。", node.name));
  }
}

double TfrmPino::GetArgNum() {
  if (int64_t whole; PopArgWhole(whole)) return static_cast<double>(whole);
  return TextToNumber(GetArgStr());
}

namespace {
// Digits of a whole number below 10^15 in size with no leading zero, after
// a minus when not 0: a text the argument reader reads as itself, a number.
[[gnu::always_inline]] inline bool IsCanonicalWhole(std::string_view t, int64_t& whole) {
  const size_t sign = !t.empty() && t[0] == '-' ? 1 : 0;
  const size_t digits = t.size() - sign;
  if (digits == 0 || digits > 15 || (t[sign] == '0' && (digits > 1 || sign))) return false;
  int64_t n = 0;
  for (size_t i = sign; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    n = n * 10 + (t[i] - '0');
  }
  whole = sign ? -n : n;
  return true;
}
}  // namespace

// HintedTermText, inlined into the readers every handler calls for each of
// its arguments.
[[gnu::always_inline]] inline const std::string* TfrmPino::HeldTermText(TArgHint& hint) {
  if (hint.varies || !runCache.enabled) return nullptr;
  const TExprPlan& plan = hint.expr;
  if (!plan.usable || plan.templates || plan.pieces.size() != 1) return nullptr;
  if (hint.exprGeneration != base.words.Generation() &&
      !(plan.fixed && hint.exprGeneration != TArgHint::kNoGeneration))
    return nullptr;
  if (!RoomOnStack() || !BindLocals(plan)) return nullptr;
  const TExprPiece& piece = plan.pieces[0];
  switch (piece.kind) {
    case TExprPiece::kVariable: {
      const THashNode& node = *piece.node;
      if (node.kind != kWordVariable || node.table) return nullptr;
      SetTag(lastTag, node.typeTag);
      return &node.Text();
    }
    case TExprPiece::kNumber:
      SetTag(lastTag, 'e');
      return &piece.text;
    case TExprPiece::kLiteral:
      SetTag(lastTag, 's');
      return &piece.text;
    default:
      return nullptr;
  }
}

bool TfrmPino::PopArgWhole(int64_t& whole) {
  TArgHint* hint = TopArgHint();
  if (!hint) return false;
  if (hint->varies) {
    // A worked-out value written as such digits reads back as itself.
    if (!runCache.enabled || !IsCanonicalWhole(std::as_const(base.args).Items().back(), whole)) return false;
  } else {
    if (!runCache.enabled) return false;
    const TExprPlan& plan = hint->expr;
    if (!plan.usable || plan.templates || plan.pieces.size() != 1) return false;
    if (hint->exprGeneration != base.words.Generation() &&
        !(plan.fixed && hint->exprGeneration != TArgHint::kNoGeneration))
      return false;
    if (!RoomOnStack() || !BindLocals(plan)) return false;
    const TExprPiece& piece = plan.pieces[0];
    if (piece.kind == TExprPiece::kVariable) {
      const THashNode& node = *piece.node;
      if (node.kind != kWordVariable || node.table || !node.WholeWithDigits(whole)) return false;
      SetTag(lastTag, node.typeTag);
    } else if (piece.kind == TExprPiece::kNumber) {
      // Digits as the number writes them read as that number.
      if (piece.digits)
        whole = piece.integer;
      else if (!IsCanonicalWhole(piece.text, whole))
        return false;
      SetTag(lastTag, 'e');
    } else {
      return false;
    }
  }
  if (hint->varies) SetTag(lastTag, 'e');
  base.args.Drop();
  return true;
}


std::string TfrmPino::GetArgStr() {
  TArgHint* hint = TopArgHint();
  if (!hint) return EvalArgText(PopArgText());
  if (const std::string* held = HeldTermText(*hint)) {
    std::string value = *held;
    base.args.Drop();
    return value;
  }
  const std::string text = PopArgText();
  if (hint->varies) return EvalWorkedOutText(text, *hint);
  return EvalHintedText(text, *hint);
}

std::string TfrmPino::EvalWorkedOutText(std::string_view text, TArgHint& hint) {
  // A literal's value as pushed reads back as itself (a NUL stops the
  // literal reader short: that text is read as usual).
  if (std::string inner; text.find('\0') == std::string_view::npos && TakeRawLiteral(text, inner)) {
    SetTag(lastTag, 's');
    return inner;
  }
  if (!runCache.enabled || text.empty() || text.size() > TRunCache::kMaxExpressionText) return EvalArgText(text);
  // A number: read again only when it is not the one read last time.
  const uint64_t generation = base.words.Generation();
  TExprPlan& plan = hint.expr;
  if (hint.exprGeneration != generation || hint.exprText != text) {
    PlanExpression(text, plan);
    plan.generation = generation;
    hint.exprGeneration = generation;
    hint.exprText.assign(text);
  }
  std::string value;
  if (plan.usable && RunExpressionPlan(plan, value)) return value;
  return EvalArgTextRead(text);
}

void TfrmPino::GetArgStrInto(std::string& out) {
  TArgHint* hint = TopArgHint();
  if (!hint || hint->varies) {
    out = GetArgStr();
    return;
  }
  const std::string text = PopArgText();
  out.clear();
  if (text.empty() || RunHintedText(text, *hint, out)) return;
  out = EvalArgTextRead(text);
}

std::string_view TfrmPino::GetArgView(std::string& room) {
  if (TArgHint* hint = TopArgHint()) {
    if (const std::string* held = HeldTermText(*hint)) {
      base.args.Drop();
      return *held;
    }
  }
  GetArgStrInto(room);
  return room;
}

// The hint's pre-read form of its text, made afresh when it was made in
// another generation (a form that holds in any generation is kept).
TExprPlan& TfrmPino::HintPlan(std::string_view text, TArgHint& hint) {
  const uint64_t generation = base.words.Generation();
  TExprPlan& plan = hint.expr;
  if (hint.exprGeneration != generation && !(plan.fixed && hint.exprGeneration != TArgHint::kNoGeneration)) {
    PlanExpression(text, plan);
    plan.generation = generation;
    hint.exprGeneration = generation;
  }
  return plan;
}

// What EvalHintedText gives when the text's pre-read form gives it, into
// `value` (written only when true).
bool TfrmPino::RunHintedText(std::string_view text, TArgHint& hint, std::string& value) {
  if (!runCache.enabled || text.size() > TRunCache::kMaxExpressionText) return false;
  const TExprPlan& plan = HintPlan(text, hint);
  return (plan.usable && RunExpressionPlan(plan, value)) || (plan.calls && RunCallPlan(plan, value));
}

// The value of a pushed text whose pre-read form, kept in its hint for
// this generation, is one plain term (a variable's value, a literal, a
// number), where it is held, with the tag reading it leaves: the text
// itself is not looked at. Null when the form does not hold (a table's
// value is made, not held).
const std::string* TfrmPino::HintedTermText(TArgHint& hint) { return HeldTermText(hint); }

// EvalArgText with the text's pre-read form kept in its hint, so the text
// is not hashed to find it. A hint's text is the same on every run, so a
// raw literal (a literal item as pushed) is pre-read too.
std::string TfrmPino::EvalHintedText(std::string_view text, TArgHint& hint) {
  if (text.empty()) return {};
  std::string value;
  if (RunHintedText(text, hint, value)) return value;
  return EvalArgTextRead(text);
}

// What a hint's text was found to name, for the next run of the same text
// in this generation and with these local words.
void TfrmPino::RememberHintWord(TArgHint& hint, const PHashNode& node, std::string_view name) {
  hint.node = node;
  hint.nodeGeneration = base.words.Generation();
  hint.nodeStamp = base.words.LocalStamp();
  hint.nodeLocal = base.words.IsLocal(node.get());
  if (hint.nodeName != name) hint.nodeName = name;
}

PHashNode TfrmPino::GetArgVar(bool createIfMissing) {
  // The same text names the same word while the word table is as it was
  // when it was found; a local word is the current call's, found again
  // through its name's slot once the local words have moved, by name when
  // the slot finds none.
  TArgHint* hint = TopArgHint();
  if (hint && hint->varies) hint = nullptr;  // it may name another word on each run
  if (hint) {
    if (const PHashNode* known = HintedWord(*hint)) {
      base.args.Drop();
      return *known;
    }
  }
  std::string name = PopArgText();
  if (std::string inner; TakeRawLiteral(name, inner)) name = std::move(inner);
  PHashNode node = base.words.Find(name, false);
  if (node) {
    if (hint) RememberHintWord(*hint, node, name);
    return node;
  }
  if (!createIfMissing || name.empty())
    throw EPino(FormatErrorMsg(base, "部品\"%s\"が特定できません。", name));
  node = THashNode::CreateVariable(name, false, base.runControl.Count(), "");
  base.words.Add(node);
  return node;
}

PHashNode TfrmPino::PopArgWordAsWritten(std::string& raw) {
  // A plain word's hint finds it as GetArgVar finds it (by the same name:
  // a literal is not unquoted here, so its hint is not used).
  TArgHint* hint = TopArgHint();
  if (hint && hint->varies) hint = nullptr;
  raw = PopArgText();
  if (hint && (raw.empty() || raw[0] == '"' || raw[0] == '`')) hint = nullptr;
  if (hint && hint->nodeName == raw) {
    if (const PHashNode* known = HintedWord(*hint)) return *known;
  }
  PHashNode node = base.words.Find(raw, false);
  if (node && hint) RememberHintWord(*hint, node, raw);
  return node;
}

void TfrmPino::SetResult(std::string value, std::string_view tag) {
  if (const PHashNode& sore = base.Held(HeldWord::Sore)) {
    // SetValue's work, the text moved in once.
    if (sore->table) sore->table.reset();
    sore->SetText(std::move(value));
    SetTypeTag(sore->typeTag, tag);
  }
  SetTypeTag(lastTag, tag);
}

void TfrmPino::ValueTypeTag(std::string_view value) {
  if (value.empty()) lastTag.clear();
  else if (value[0] == '$' || (value[0] >= '0' && value[0] <= '9')) lastTag = "e";
  else lastTag = "s";
}

// ---------------------------------------------------------------------------
// Coordinates

namespace {

// Evaluates a popped coordinate piece and cuts it toward zero.
int32_t CoordinateOf(TfrmPino& frm, const std::string& piece) {
  const double v = std::trunc(TfrmPino::TextToNumber(frm.EvalArgText(piece)));
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) RangeError();
  return static_cast<int32_t>(v);
}

// The text inside a bracket pair that encloses the whole text (only spaces
// may follow the closing bracket).
bool Unbracket(TPinoBase& base, std::string_view text, std::string& inner) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (CharAt(text, pos) != '(') return false;
  std::string in = GuardedReadParenthesized(base, text, pos);
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos < text.size()) return false;
  inner = std::move(in);
  return true;
}

}  // namespace

TPinoPoint TfrmPino::ParsePoint(std::string_view text) {
  std::string t(text);
  for (;;) {
    std::string resolved;
    if (ResolvePossessive(t, resolved)) t = resolved;
    if (std::string raw; TakeRawLiteral(t, raw)) t = std::move(raw);
    std::string inner;
    if (!Unbracket(base, t, inner)) break;
    t = std::move(inner);
  }

  const int before = base.args.Count();
  const int pushed = ParseCallArguments(t);
  if (pushed != 2) {
    while (base.args.Count() > before) base.args.PopArgText();
    throw EPino(FormatErrorMsg(base, "座標の指定エラー"));
  }
  TPinoPoint p;
  p.y = CoordinateOf(*this, PopArgText());
  p.x = CoordinateOf(*this, PopArgText());
  return p;
}

TPinoRect TfrmPino::ParseRect(std::string_view text) {
  std::string t(text);
  for (;;) {
    std::string resolved;
    if (ResolvePossessive(t, resolved)) t = resolved;
    // A rectangle written in brackets (a raw literal) is read as the text it
    // holds, as a point is: otherwise the literal would become one piece
    // that reads as 0.
    if (std::string raw; TakeRawLiteral(t, raw)) t = std::move(raw);
    std::string inner;
    if (!Unbracket(base, t, inner)) break;
    t = std::move(inner);
  }

  const int before = base.args.Count();
  const int pushed = ParseCallArguments(t);
  if (pushed > 4) {
    std::string stackText = base.args.GetText();
    while (base.args.Count() > before) base.args.PopArgText();
    throw EPino(FormatErrorMsg(base, "座標の指定エラー。引数が多すぎます。\"" + stackText + "\""));
  }
  int32_t values[4] = {0, 0, 0, 0};
  for (int i = 0; i < pushed; ++i) values[pushed - 1 - i] = CoordinateOf(*this, PopArgText());
  return TPinoRect{values[0], values[1], values[2], values[3]};
}

// ---------------------------------------------------------------------------
// Arguments of the call syntax f(a, b)

int TfrmPino::ParseCallArguments(std::string_view text) {
  const std::string copy(text);
  const std::string_view t(copy);
  TStack& stack = base.args;
  const int before = stack.Count();
  size_t pos = 0;
  // True right after a literal, bracket value, call or expression was pushed
  // with no comma since: an operator then continues that argument.
  bool joinable = false;

  auto push = [&](std::string piece, bool canJoin) {
    stack.Push(std::move(piece));
    joinable = canJoin;
  };
  // After a pushed value: spaces, then at most one comma ends the argument.
  auto afterValue = [&]() {
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
    if (IsComma(CharAt(t, pos))) {
      ++pos;
      joinable = false;
    }
  };
  // Ends one argument: up to the next top-level comma or the end, literals
  // and brackets kept whole.
  auto restOfArgument = [&]() {
    const size_t start = pos;
    while (pos < t.size() && !IsComma(t[pos])) {
      if (IsLiteralStart(t, pos)) {
        GuardedReadQuoted(base, t, pos);
      } else if (t[pos] == '(') {
        GuardedReadParenthesized(base, t, pos);
      } else {
        pos += CharLen(t, pos);
      }
    }
    return std::string(t.substr(start, pos - start));
  };

  while (pos < t.size() && t[pos] != '\0') {
    // A plain argument is one word, evaluated later: it is not split at
    // particles (Hの名前, 漢字かな混じり), so nothing of it is lost.
    std::string word = ReadWord(t, pos);
    // A word runs on over spaces and characters that have no role here, so
    // nothing of an unquoted argument is lost.
    for (;;) {
      const char c = CharAt(t, pos);
      if (c == ' ' || c == '\t') {
        size_t look = pos;
        while (look < t.size() && (t[look] == ' ' || t[look] == '\t')) ++look;
        const char n = CharAt(t, look);
        if (word.empty() || n == '\0' || IsComma(n) || n == '\r' || n == '\n' || IsOperatorChar(n) || n == '(' ||
            n == '#' || IsLiteralStart(t, look)) {
          pos = look;
          break;
        }
        size_t next = look;
        std::string more = ReadWord(t, next);
        if (more.empty()) {
          pos = look;
          break;
        }
        word.append(t.substr(pos, look - pos));
        word += more;
        pos = next;
        continue;
      }
      if (c == ':' || c == ';' || c == '?' || c == '\\' || c == ')') {
        word += c;
        ++pos;
        word += ReadWord(t, pos);
        continue;
      }
      break;
    }
    if (!word.empty()) joinable = false;

    const char c = CharAt(t, pos);
    if (c == '\0' || pos >= t.size()) {
      if (!word.empty()) push(word, false);
      break;
    }
    if (IsComma(c)) {
      push(word, false);
      ++pos;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (!word.empty()) push(word, false);
      ReadLineMark(t, pos);
      continue;
    }
    if (IsLiteralStart(t, pos)) {
      std::string literal = GuardedReadQuoted(base, t, pos);
      push(word + literal, true);
      afterValue();
      continue;
    }
    if (c == '(' && word.empty()) {
      std::string value = EvalArgText(GuardedReadParenthesized(base, t, pos));
      std::string piece = ValueAsArgText(value, lastTag);
      const char n = CharAt(t, pos);
      if (n != '\0' && !IsWordEnd(n) && n != '`' && n != '|') piece += ReadScriptWord(t, pos);
      push(std::move(piece), true);
      afterValue();
      continue;
    }
    if (c == '(') {
      std::string value = CallUserFunction(word, t, pos);
      if (CharAt(t, pos) == '(') {
        // Not a function: CallUserFunction pushed the word itself.
        joinable = true;
        continue;
      }
      push(CallValueAsArgText(value, lastTag), true);
      afterValue();
      continue;
    }
    if (c == '#' && !word.empty()) {
      // An array or table element of a variable.
      std::string value;
      PHashNode node = FindTermWord(word);
      if (node && node->kind == kWordVariable) {
        value = GetTableElement(*node, t, pos);
      } else {
        value = EvalArgText(word);
        const std::string tag = lastTag;
        ++pos;
        ReadTableIndex(t, pos);
        size_t look = pos;
        SkipBlanks(t, look);
        if (CharAt(t, look) == '#') {
          pos = look + 1;
          ReadTableIndex(t, pos);
        }
        lastTag = tag;
      }
      push(ValueAsArgText(value, lastTag), true);
      afterValue();
      continue;
    }
    if (!IsOperatorChar(c)) {
      if (!word.empty()) push(word, false);
      pos += CharLen(t, pos);
      continue;
    }
    // An operator: the argument is a concatenation or an expression. With no
    // word before it, it continues the value pushed last.
    std::string head = word;
    bool evaluated = false;
    if (head.empty() && joinable && stack.Count() > before) {
      head = stack.PopArgText();
    }
    if (c == '&' && CharAt(t, pos + 1) != '&') {
      std::string value;
      if (!word.empty()) {
        if (!ResolvePossessive(head, value)) value = PossessiveOrText(head);
      } else {
        value = head.empty() ? std::string() : EvalArgText(head);
      }
      evaluated = true;
      while (CharAt(t, pos) == '&' && CharAt(t, pos + 1) != '&') {
        ++pos;
        value += EvalTerm(t, pos);
        while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
      }
      push(QuoteRawLiteral(value), true);
    }
    if (!evaluated) {
      std::string expr = head + restOfArgument();
      std::string value = Calculate(expr);
      push(ValueAsArgText(value, lastTag), true);
    }
    afterValue();
  }
  return stack.Count() - before;
}

}  // namespace pino
