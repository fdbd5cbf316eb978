// Argument texts, terms, literals and the calculator.
//
// Every value is text; the last-result tag (lastTag) says whether it is a
// number ("e"), text ("s") or a dictionary's text form ("hs"), and decides
// how the value takes part in a following expression.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <cstdint>
#include <stdexcept>

#include "core/errors.h"
#include "core/machine_stack.h"
#include "core/calc_ops.h"
#include "core/pino.h"
#include "core/window_system.h"
#include "core/source_conv.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Operators a call plan keeps waiting, one per level.
constexpr uint32_t kMaxPlanDepth = 4;
// Operands a pre-read expression may hold at once.
constexpr uint32_t kMaxPlanStack = 8;
// Brackets a pre-read expression may nest.
constexpr int kMaxPlanNesting = 32;

// Nesting of terms (brackets, negations, literals with embedded expressions,
// labels and commands used as terms) goes as deep as the machine stack
// allows; a runaway recursion ends with the interpreter's stack-full error
// instead of overflowing the stack.
class DepthGuard {
 public:
  explicit DepthGuard(TPinoBase& base) {
    if (StackNearlyFull())
      throw EPino(FormatErrorMsg(base, "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};


// Characters that may follow another operator character to form one
// two-character operator.
bool IsSecondOperatorChar(char c) { return c == '&' || c == '<' || c == '=' || c == '>' || c == '|'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }


// The character at pos (one or two bytes).
std::string_view CharAtPos(std::string_view text, size_t pos) {
  if (pos >= text.size()) return {};
  return text.substr(pos, CharLen(text, pos));
}

bool IsLiteralStart(std::string_view text, size_t pos) {
  const char c = CharAt(text, pos);
  return c == '"' || c == '`' || IsHereTextStart(text, pos);
}

// A number text as the calculator writes it: optional "-", digits, an
// optional fraction and an optional exponent.
bool IsPlainNumberText(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  const size_t digits = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  if (i == digits) return false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    const size_t frac = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    if (i == frac) return false;
  }
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t exp = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    if (i == exp) return false;
  }
  return i == t.size();
}

// A minus before a term's value: a negative number loses its minus (-X with
// X holding -3 is 3, whether the value came as a number or as its text),
// anything else gets one in front.
std::string NegatedText(std::string_view value, std::string_view tag) {
  if (!value.empty() && value[0] == '-' && (tag == "e" || IsPlainNumberText(value)))
    return std::string(value.substr(1));
  std::string out = "-";
  out.append(value);
  return out;
}

// The exponent of a number written without a fraction ("2E15"): its length
// at pos (the "E", an optional sign and the digits), else 0.
size_t ExponentLength(std::string_view text, size_t pos) {
  const char e = CharAt(text, pos);
  if (e != 'E' && e != 'e') return 0;
  size_t k = pos + 1;
  if (CharAt(text, k) == '+' || CharAt(text, k) == '-') ++k;
  if (!IsDigit(CharAt(text, k))) return 0;
  while (IsDigit(CharAt(text, k))) ++k;
  return k - pos;
}

// A number term: the number reader of the program text, which also takes an
// exponent after an integer ("2E15"), so every number the runtime prints
// reads back as itself.
std::string ReadNumberTerm(std::string_view text, size_t& pos) {
  const bool hex = CharAt(text, pos) == '$';
  std::string token = ReadNumberToken(text, pos);
  if (!hex && token.find('.') == std::string::npos && !token.empty() && IsDigit(token.back())) {
    if (size_t n = ExponentLength(text, pos)) {
      token.append(text.substr(pos, n));
      pos += n;
    }
  }
  return token;
}

// The value of a name=value line whose name is `key`; empty when none.
std::string LookupNameValueLine(std::string_view lines, std::string_view key) {
  size_t pos = 0;
  while (pos <= lines.size()) {
    size_t end = lines.find('\n', pos);
    if (end == std::string_view::npos) end = lines.size();
    std::string_view line = lines.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && TrimBlanks(line.substr(0, eq)) == key) return std::string(line.substr(eq + 1));
    pos = end + 1;
  }
  return {};
}

// ---------------------------------------------------------------------------
// The calculator

enum TokenKind : uint8_t { kTokText = 0, kTokNumber = 1, kTokNothing = 2, kTokOperator = 3 };

struct Operand {
  std::string text;  // for a computed number: empty until TextOf asks
  // The text when it is held elsewhere and stays as it is while the
  // operand lives (a variable's value or a literal of a pre-read text).
  const std::string* ref = nullptr;
  long double number = 0;
  uint8_t kind = kTokNothing;
  CalcOp op = kOpNone;    // an operator token's code
  bool computed = false;  // a number an operation produced
};

// The code of an operator as written (one or two characters).
CalcOp OperatorCode(std::string_view op) {
  if (op.size() == 1) {
    switch (op[0]) {
      case '=': return kOpEq;
      case '<': return kOpLt;
      case '>': return kOpGt;
      case '+': return kOpAdd;
      case '-': return kOpSub;
      case '&': return kOpConcat;
      case '*': return kOpMul;
      case '/': return kOpDiv;
      case '%': return kOpMod;
      case '^': return kOpPow;
      default: return kOpNone;
    }
  }
  if (op == "&&") return kOpAnd;
  if (op == "||") return kOpOr;
  if (op == "<>" || op == "><") return kOpNe;
  if (op == ">=" || op == "=>") return kOpGe;
  if (op == "<=" || op == "=<") return kOpLe;
  if (op == "=&") return kOpTextEq;
  if (op == "==") return kOpNumberEq;
  return kOpNone;
}

bool IsComparison(CalcOp op) { return OperatorLevel(op) == 2; }

// The operator token at pos (one character, or two when both are among the
// second characters); pos moves past it.
std::string ReadOperator(std::string_view text, size_t& pos) {
  const char c = text[pos++];
  std::string op(1, c);
  if (IsSecondOperatorChar(c) && IsSecondOperatorChar(CharAt(text, pos))) op += text[pos++];
  return op;
}

// The text of an operand; a computed number is written only when its text is
// needed (a "&", a text comparison), not after every operation.
const std::string& TextOf(Operand& v) {
  if (v.computed) {
    v.text = FormatExtended(v.number);
    v.computed = false;
  }
  return v.ref ? *v.ref : v.text;
}

// A failure inside the calculator; the caller wraps it with the expression.
[[noreturn]] void CalcFail(std::string message) { throw std::runtime_error(std::move(message)); }

// A number an operation produced: NaN and infinity are not values of the
// language.
Operand NumberResult(long double v) {
  if (!std::isfinite(v)) CalcFail("計算結果が不正");
  Operand r;
  r.number = v;
  r.kind = kTokNumber;
  r.computed = true;
  return r;
}

// a op b for an operator that works on the numbers alone: every operator
// but "&", "=&" and a comparison whose right operand is text. False when the
// result is no value of the language (NaN, infinity, a remainder of numbers
// beyond 64 bits).
bool CombineNumbers(CalcOp op, long double a, long double b, long double& result) {
  switch (op) {
    case kOpAnd: result = a > 0 && b > 0 ? 1 : 0; return true;
    case kOpOr: result = a > 0 || b > 0 ? 1 : 0; return true;
    case kOpEq: case kOpNumberEq: result = a == b ? 1 : 0; return true;
    case kOpNe: result = a != b ? 1 : 0; return true;
    case kOpLt: result = a < b ? 1 : 0; return true;
    case kOpGt: result = a > b ? 1 : 0; return true;
    case kOpGe: result = a >= b ? 1 : 0; return true;
    case kOpLe: result = a <= b ? 1 : 0; return true;
    case kOpAdd: result = a + b; break;
    case kOpSub: result = a - b; break;
    case kOpMul: result = a * b; break;
    case kOpDiv: result = b == 0 ? 0 : a / b; break;
    case kOpMod: {
      const long double ta = std::trunc(a), tb = std::trunc(b);
      // Both sides must fit a 64-bit integer; the remainder is exact.
      constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
      if (!(ta >= -kLimit && ta < kLimit) || !(tb >= -kLimit && tb < kLimit)) return false;
      const int64_t ia = static_cast<int64_t>(ta), ib = static_cast<int64_t>(tb);
      // x % -1 is 0 (and INT64_MIN % -1 would overflow).
      result = ib == 0 || ib == -1 ? 0 : static_cast<long double>(ia % ib);
      break;
    }
    case kOpPow: result = b == 0 ? 1 : std::pow(a, b); break;
    default: return false;
  }
  return std::isfinite(result);
}

// a op b. Only the right operand's kind counts: comparisons compare numbers
// when it is a number, else texts (ordinal order of the Shift_JIS bytes:
// char_traits compares them as unsigned).
Operand Combine(CalcOp op, Operand& v, Operand& r) {
  if (op == kOpConcat) {
    Operand j;
    j.text = TextOf(v) + TextOf(r);
    j.kind = kTokText;
    j.number = TfrmPino::TextToExtended(j.text);
    return j;
  }
  long double result;
  if (op == kOpTextEq) {
    result = TextOf(v) == TextOf(r) ? 1 : 0;
  } else if (IsComparison(op) && op != kOpNumberEq && r.kind != kTokNumber) {
    const int c = TextOf(v).compare(TextOf(r));
    switch (op) {
      case kOpEq: result = c == 0; break;
      case kOpNe: result = c != 0; break;
      case kOpLt: result = c < 0; break;
      case kOpGt: result = c > 0; break;
      case kOpGe: result = c >= 0; break;
      default: result = c <= 0; break;
    }
  } else if (!CombineNumbers(op, v.number, r.number, result)) {
    CalcFail("計算結果が不正");
  }
  return NumberResult(result);
}


// A text that reads as a whole number of at most 15 digits (no blanks
// around it, an optional sign): its value, as TextToNumber reads it.
bool WholeOfText(std::string_view t, int64_t& out) {
  size_t i = 0;
  const bool negative = !t.empty() && (t[0] == '-' || t[0] == '+') && t[i++] == '-';
  if (t.size() == i || t.size() - i > 15) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(t[i]) - unsigned{'0'};
    if (d > 9) return false;
    v = v * 10 + d;
  }
  out = negative ? -v : v;
  return true;
}

class Calculator {
 public:
  Calculator(TfrmPino& frm, std::string_view text, size_t pos) : frm_(frm), text_(text), pos_(pos) {}

  // The first operand is already known (a value an argument text began
  // with); the expression goes on at pos.
  void SeedFirst(Operand first) {
    tok_ = std::move(first);
    seeded_ = true;
  }

  Operand Run() {
    if (!seeded_) {
      SkipBlanks(text_, pos_);
      Next();
    }
    Operand v = Level(1);
    if (tok_.kind == kTokOperator) CalcFail("計算結果が不正");
    return v;
  }
  size_t Pos() const { return pos_; }

  // Goes on reading after a term worked out elsewhere (pos is just after
  // it): `v` is its value, `pending` the operators still waiting for their
  // right side, each with its left operand, from the loosest.
  Operand Resume(Operand v, std::vector<std::pair<Operand, CalcOp>>& pending) {
    tok_.kind = kTokNumber;  // a term was read: a sign that follows is an operator
    Next();
    for (size_t i = pending.size(); i-- > 0;) {
      v = Climb(std::move(v), OperatorLevel(pending[i].second) + 1);
      v = Combine(pending[i].second, pending[i].first, v);
    }
    v = Climb(std::move(v), 1);
    if (tok_.kind == kTokOperator) CalcFail("計算結果が不正");
    return v;
  }

 private:
  // What Level(from) … Level(4) do once each has its first operand `v`.
  Operand Climb(Operand v, int from) {
    for (int level = 4; level >= from; --level) {
      while (tok_.kind == kTokOperator && OperatorLevel(tok_.op) == level) {
        const CalcOp op = tok_.op;
        Next();
        Operand r = Level(level + 1);
        v = Combine(op, v, r);
      }
    }
    return v;
  }

  // Reads the next token. The previous token's kind is kept in a local: a
  // term may run a command or a label that evaluates other expressions.
  void Next() {
    const uint8_t previous = tok_.kind;
    SkipBlanks(text_, pos_);
    Operand t;
    const char c = CharAt(text_, pos_);
    if (c == '\0' || pos_ >= text_.size()) {
      t.kind = kTokNothing;
    } else if (c == '(') {
      std::string inner = GuardedReadParenthesized(frm_.base, text_, pos_);
      t.text = frm_.Calculate(inner);
      t.kind = frm_.lastTag == "s" ? kTokText : kTokNumber;
    } else if (IsOperatorChar(c)) {
      t.text = ReadOperator(text_, pos_);
      t.kind = kTokOperator;
      t.op = OperatorCode(t.text);
      if (previous == kTokOperator || previous == kTokNothing) {
        if (t.text == "-") {
          std::string term = frm_.EvalTerm(text_, pos_);
          t.text = NegatedText(term, frm_.lastTag);
          t.kind = kTokNumber;
        } else if (t.text == "+" && (CharAt(text_, pos_) == '$' || IsDigit(CharAt(text_, pos_)))) {
          t.text = frm_.EvalTerm(text_, pos_);
          t.kind = kTokNumber;
        }
      }
    } else {
      t.text = frm_.EvalTerm(text_, pos_);
      t.kind = frm_.lastTag == "e" ? kTokNumber : kTokText;
    }
    tok_ = std::move(t);
  }

  Operand Value() {
    if (tok_.kind == kTokOperator) CalcFail("演算子「" + tok_.text + "」の位置が不正。");
    Operand v;
    v.text = std::move(tok_.text);
    v.kind = tok_.kind == kTokNumber ? kTokNumber : kTokText;
    v.number = TfrmPino::TextToExtended(v.text);
    Next();
    return v;
  }

  // The operators of one level and the tighter ones.
  Operand Level(int level) {
    if (level > 4) return Value();
    return Climb(Value(), level);
  }

  TfrmPino& frm_;
  bool seeded_ = false;
  std::string_view text_;
  size_t pos_;
  Operand tok_;
};

// The value of a term piece as the term reader gives it: a variable's value
// is read now (no copy unless a table holds it), a number's or literal's is
// the piece's own.
void PieceOperand(const TExprPiece& p, Operand& out) {
  if (p.kind == TExprPiece::kVariable) {
    const THashNode& node = *p.node;
    out.kind = node.typeTag == "e" ? kTokNumber : kTokText;
    out.number = node.Number();
    if (node.table) {
      out.text = node.GetValue();
      out.ref = nullptr;
    } else if (node.HoldsWholeOnly()) {
      // A whole number kept without its text: written only if a text is
      // asked for (its digits are what the number is written as).
      out.ref = nullptr;
      out.computed = true;
      return;
    } else {
      out.ref = &node.Text();
    }
  } else if (p.tmpl) {
    out.ref = &p.tmpl->value;
    out.kind = p.tmpl->tag == "e" ? kTokNumber : kTokText;
    out.number = TfrmPino::TextToExtended(p.tmpl->value);
  } else {
    out.ref = &p.text;
    out.kind = p.kind == TExprPiece::kNumber ? kTokNumber : kTokText;
    out.number = p.number;
  }
  out.computed = false;
}

// The text of a term piece as the term reader gives it, where it is held;
// null for a variable whose value is read through its table (the caller
// asks the node for it).
const std::string* HeldPieceText(const TExprPiece& p) {
  if (p.kind != TExprPiece::kVariable) return p.tmpl ? &p.tmpl->value : &p.text;
  return p.node->table ? nullptr : &p.node->Text();
}

std::string_view PieceTag(const TExprPiece& p) {
  switch (p.kind) {
    case TExprPiece::kNumber: return "e";
    case TExprPiece::kVariable: return p.node->typeTag;
    default: return p.tmpl ? p.tmpl->tag : "s";
  }
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// A number text as StrToNumber should read it: StrToNumber drops an
// exponent that follows an integer, so such a number is written with a
// fraction first and "2E15" reads as itself. Only the first 254 bytes count
// (as in StrToNumber), so a long text is never converted whole.
std::string NumberTextToRead(std::string_view t) {
  if (t.size() > 254) t = t.substr(0, 254);
  std::string s = ToHankaku(t);
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t digits = i;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == ',')) ++i;
  if (i > digits && ExponentLength(s, i) > 0) s.insert(i, ".0");
  return s;
}

std::string_view TrimmedNumberText(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

double TfrmPino::TextToNumber(std::string_view text) {
  const std::string_view t = TrimmedNumberText(text);
  if (double v; TryPlainInteger(t, v)) return v;
  if (CannotStartNumber(t)) return 0;
  return StrToNumber(NumberTextToRead(t));
}

long double TfrmPino::TextToExtended(std::string_view text) {
  const std::string_view t = TrimmedNumberText(text);
  if (double v; TryPlainInteger(t, v)) return v;
  if (long double v; TryPlainDecimal(t, v)) return v;
  if (CannotStartNumber(t)) return 0;
  // The calculator reads the number of every operand ahead, texts included;
  // a text that is no number (".") must stay usable as a text, so it reads
  // as NaN, which fails only arithmetic that really uses it.
  try {
    return StrToExtended(NumberTextToRead(t));
  } catch (const ETextError&) {
    return std::numeric_limits<long double>::quiet_NaN();
  }
}

std::string TfrmPino::Calculate(std::string_view text, size_t& pos) {
  const size_t start = pos < text.size() ? pos : text.size();
  try {
    DepthGuard guard(base);
    Calculator calc(*this, text, pos);
    Operand v = calc.Run();
    pos = calc.Pos();
    if (v.kind == kTokText) {
      lastTag = "s";
      return v.text;
    }
    if (!std::isfinite(v.number)) CalcFail("計算結果が不正");
    lastTag = "e";
    return FormatExtended(v.number);
  } catch (const EPino& e) {
    // An inner expression already reported itself with its own text.
    if (std::string_view(e.what()).find("計算式に誤りがあります。") != std::string_view::npos) throw;
    throw EPino(FormatErrorMsg(base, "計算式に誤りがあります。%s%s", std::string(e.what()), text.substr(start)));
  } catch (const std::exception& e) {
    throw EPino(FormatErrorMsg(base, "計算式に誤りがあります。%s%s", std::string(e.what()), text.substr(start)));
  }
}

std::string TfrmPino::QuoteRawLiteral(std::string_view text) {
  // Only a backquote standing as a character of its own is doubled: the
  // trail byte of a double-byte character may be 0x60 too (チ, 形, 義).
  std::string out = "`";
  for (size_t i = 0; i < text.size();) {
    const size_t len = CharLen(text, i);
    out.append(text.substr(i, len));
    if (len == 1 && text[i] == '`') out += '`';
    i += len;
  }
  out += '`';
  return out;
}

std::string TfrmPino::ValueAsArgText(const std::string& value, std::string_view tag) {
  if (tag == "e" && IsPlainNumberText(value)) return value;
  return TfrmPino::QuoteRawLiteral(value);
}

std::string TfrmPino::CallValueAsArgText(const std::string& value, std::string_view tag) {
  if (tag != "s" && IsPlainNumberText(value)) return value;
  return TfrmPino::QuoteRawLiteral(value);
}

std::string TfrmPino::EvalArgText(std::string_view text) {
  if (text.empty()) return {};
  // Short program texts are read once per word-table generation; a value
  // handed back as a raw literal is not program text worth keeping.
  if (runCache.enabled && text.size() <= TRunCache::kMaxExpressionText && text[0] != '`') {
    const TExprPlan& plan = runCache.Expression(text, base.words.Generation(),
                                                [&](TExprPlan& fresh) { PlanExpression(text, fresh); });
    std::string value;
    if (plan.usable && RunExpressionPlan(plan, value)) return value;
    if (plan.calls && RunCallPlan(plan, value)) return value;
  }
  return EvalArgTextRead(text);
}

namespace {

// A type tag compared in place: tags are a character or two.
inline bool TagIs(const std::string& tag, char first, char second = '\0') {
  return second ? tag.size() == 2 && tag[0] == first && tag[1] == second : tag.size() == 1 && tag[0] == first;
}

}  // namespace

void TfrmPino::AssignPlannedText(const TExprPlan& plan, std::string_view text, const std::string& target) {
  if (plan.calls && runCache.enabled) {
    // Kept while it runs: the calls may plan other texts in its place.
    const std::shared_ptr<const TCallPlan> keep = plan.calls;
    const TCallPlan& calls = *keep;
    // Worked out into a word of its own first: the calls may change the
    // word assigned to, or make it.
    THashNode& value = callResult;
    if (RunCalls(calls, nullptr, &value)) {
      const uint64_t generation = base.words.Generation();
      if (calls.assignedGeneration != generation || calls.assignedName != target ||
          (calls.assignedLocal && calls.assignedStamp != base.words.LocalStamp())) {
        calls.assigned = base.words.Find(target, false);
        calls.assignedName = target;
        calls.assignedGeneration = generation;
        calls.assignedLocal = base.words.IsLocal(calls.assigned.get());
        calls.assignedStamp = base.words.LocalStamp();
      }
      THashNode* node = calls.assigned.get();
      if (node && node->kind == kWordVariable && !node->reserved && !TagIs(lastTag, 'h', 's')) {
        // What AssignValue does, with both forms of the value.
        node->table.reset();
        node->CopyValue(value);
        SetTag(node->typeTag, lastTag);
        return;
      }
      AssignValue(target, value.GetValue());
      return;
    }
  }
  AssignValue(target, EvalArgTextRead(text));
}

std::string TfrmPino::EvalArgTextAt(std::string_view text, const ProgText& prog, size_t offset) {
  if (text.empty()) return {};
  if (runCache.enabled && prog && text.size() <= TRunCache::kMaxExpressionText && text[0] != '`') {
    const TExprPlan& plan = runCache.ExpressionAt(prog, offset, text, base.words.Generation(),
                                                  [&](TExprPlan& fresh) { PlanExpression(text, fresh); });
    std::string value;
    if (plan.usable && RunExpressionPlan(plan, value)) return value;
    if (plan.calls && RunCallPlan(plan, value)) return value;
  }
  return EvalArgTextRead(text);
}

// ---------------------------------------------------------------------------
// Pre-read argument texts. Each step below mirrors what EvalArgText, EvalTerm
// and the calculator do when they read the text, and gives up (the text is
// then read as usual) wherever reading could run something, move the
// current line or fail.

// One term as EvalTerm reads it: a number, a literal without escapes or
// embedded expressions, or a word that names a variable.
namespace {

// The same on a number of a numeric plan.
inline bool UnaryNumber(CalcOp op, long double& value) {
  if (!std::isfinite(value) || op == kOpNegWord || op == kOpNegWordHead) return false;
  // What its text reads back as, as the calculator hands a bracket's value on.
  value = NumberAsWritten(value);
  if (op == kOpGroup) return true;
  if (op == kOpNeg ? !(value > 0) : value == 0) return false;
  value = -value;
  return true;
}

// The same on an operand of any kind.
bool UnaryOperand(CalcOp op, Operand& v) {
  if (op == kOpNegWord || op == kOpNegWordHead) {
    // As the calculator reads "-" and the word: the text after a minus, a
    // number; as the first term: the minus of a negative number dropped,
    // the kind the word's.
    v.text = NegatedText(TextOf(v), v.kind == kTokNumber ? "e" : "s");
    v.ref = nullptr;
    v.computed = false;
    v.number = TfrmPino::TextToExtended(v.text);
    if (op == kOpNegWord) v.kind = kTokNumber;
    return true;
  }
  if (v.kind == kTokNumber) {
    if (!UnaryNumber(op, v.number)) return false;
    // Its text is the number's as the calculator writes it, when asked for.
    v.ref = nullptr;
    v.computed = true;
    return true;
  }
  if (op == kOpGroup) return true;  // a text is handed on as it is
  v.text = NegatedText(TextOf(v), "s");
  v.ref = nullptr;
  v.computed = false;
  v.number = TfrmPino::TextToExtended(v.text);
  // The calculator reads a minus and a term as a number; the first term
  // keeps the kind of the term it negates.
  if (op == kOpNeg) v.kind = kTokNumber;
  return true;
}

// A numeric plan on whole numbers; false when a value is not one (a
// fraction, a text, blanks around a number, a result too large).
inline bool RunIntegerPlan(const TExprPlan& plan, const TKnownWhole* known, int64_t& result) {
  // `known`: a variable whose whole number is known without reading it.
  int64_t wholes[kMaxPlanStack];
  size_t depth = 0;
  for (const TExprPiece& p : plan.pieces) {
    if (p.kind == TExprPiece::kOperator) {
      if (IsUnaryOp(p.op)) {
        if (!UnaryWhole(p.op, wholes[depth - 1])) return false;
        continue;
      }
      --depth;
      if (!CombineWholes(p.op, wholes[depth - 1], wholes[depth], wholes[depth - 1])) return false;
    } else if (p.kind == TExprPiece::kVariable) {
      const THashNode& node = *p.node;
      if (node.kind != kWordVariable || node.table) return false;
      if (known && known->node == &node)
        wholes[depth++] = known->value;
      else if (!node.Whole(wholes[depth++]))
        return false;
    } else if (p.tmpl) {
      if (!WholeOfText(p.tmpl->value, wholes[depth++])) return false;
    } else {
      if (!p.whole) return false;
      wholes[depth++] = p.integer;
    }
  }
  result = wholes[0];
  return true;
}

void SetPieceNumber(TExprPiece& piece, long double number) {
  piece.number = number;
  piece.whole = number > -kWholeLimit && number < kWholeLimit &&
                number == static_cast<long double>(static_cast<int64_t>(number));
  piece.integer = piece.whole ? static_cast<int64_t>(number) : 0;
}

}  // namespace

// A quoted literal as ReadStringLiteral reads it: escapes, and embedded
// {expressions}, which must pre-read themselves (they are worked out when
// the text runs).
bool TfrmPino::PlanQuotedLiteral(std::string_view t, size_t& pos, TExprPiece& out) {
  const TConvToHalf& conv = ConvToHalf();
  auto tmpl = std::make_shared<TTemplate>();
  std::string text, expr;
  bool inExpr = false;
  size_t p = pos + 1;
  for (;;) {
    if (p >= t.size() || t[p] == '\0') return false;  // no end: the reader's error
    const std::string_view ch = CharAtPos(t, p);
    if (ch == "\"") break;
    std::string& target = inExpr ? expr : text;
    if (ch == "\\" || ch == "￥") {
      p += ch.size();
      if (p >= t.size() || t[p] == '\0') return false;
      const std::string_view e = CharAtPos(t, p);
      p += e.size();
      if (e == "n" || e == "ｎ") target += "\r\n";
      else if (e == "t" || e == "ｔ") target += '\t';
      else target.append(e);
      continue;
    }
    p += ch.size();
    if (!inExpr && (ch == "{" || ch == "｛")) {
      inExpr = true;
      expr.clear();
    } else if (inExpr && (ch == "}" || ch == "｝")) {
      inExpr = false;
      auto plan = std::make_shared<TExprPlan>();
      const std::string half = ConvTextToHalf(conv, expr);
      if (half.empty() || half.size() > TRunCache::kMaxExpressionText || half[0] == '`') return false;
      PlanExpression(half, *plan);
      if (!plan->usable) return false;
      plan->generation = base.words.Generation();
      tmpl->parts.push_back({std::move(text), nullptr});
      text.clear();
      tmpl->parts.push_back({std::string(), std::move(plan)});
    } else if (!inExpr && (ch == "}" || ch == "｝")) {
      // A stray closing brace inserts nothing.
    } else {
      target.append(ch);
    }
  }
  pos = p + 1;
  out.kind = TExprPiece::kLiteral;
  if (tmpl->parts.empty()) {
    SetPieceNumber(out, TextToExtended(text));
    out.text = std::move(text);
    return true;
  }
  if (!text.empty()) tmpl->parts.push_back({std::move(text), nullptr});
  SetPieceNumber(out, 0);
  out.whole = false;
  out.tmpl = std::move(tmpl);
  return true;
}

// X#i, or the cell X#i#j, with indexes that are whole numbers or
// variables, as GetTableElement reads it; pos is at "#".
bool TfrmPino::PlanElement(std::string_view t, size_t& pos, PHashNode table, std::string tableName,
                           TExprPiece& out) {
  auto tmpl = std::make_shared<TTemplate>();
  // One index after "#" into the number, or the word and its name.
  auto readIndex = [&](size_t& p, long long& number, PHashNode& node, bool& local, std::string& name) {
    SkipBlanks(t, p);
    const char c = CharAt(t, p);
    if (IsDigit(c)) {
      const std::string digits = ReadNumberTerm(t, p);
      if (!ReadDecimalInt(digits, number)) number = -1;
      return true;
    }
    if (c == '$' || c == '-' || c == '(' || IsLiteralStart(t, p)) return false;
    const std::string word = ReadScriptWord(t, p);
    if (word.empty() || EndsWithChar(word, "の") || word[0] == '`') return false;
    PHashNode index = FindTermWord(word);
    if (!index || index->kind != kWordVariable || base.words.Find(word, false) != index) return false;
    if (base.words.IsLocal(index.get())) {
      local = true;
      name = word;
    }
    node = std::move(index);
    return true;
  };
  size_t p = pos + 1;
  if (!readIndex(p, tmpl->index, tmpl->indexNode, tmpl->indexLocal, tmpl->indexName)) return false;
  size_t look = p;
  SkipBlanks(t, look);
  if (CharAt(t, look) == '#') {
    // X#i#j: the first index is the column, the second the row.
    tmpl->cell = true;
    tmpl->column = tmpl->index;
    tmpl->columnNode = std::move(tmpl->indexNode);
    tmpl->columnLocal = std::exchange(tmpl->indexLocal, false);
    tmpl->columnName = std::move(tmpl->indexName);
    tmpl->index = -1;
    tmpl->indexNode.reset();
    tmpl->indexName.clear();
    p = look + 1;
    if (!readIndex(p, tmpl->index, tmpl->indexNode, tmpl->indexLocal, tmpl->indexName)) return false;
    look = p;
    SkipBlanks(t, look);
    if (CharAt(t, look) == '#') return false;
  }
  pos = p;
  if (base.words.IsLocal(table.get())) {
    tmpl->tableLocal = true;
    tmpl->tableName = std::move(tableName);
  }
  tmpl->table = std::move(table);
  out.kind = TExprPiece::kLiteral;
  SetPieceNumber(out, 0);
  out.whole = false;
  out.tmpl = std::move(tmpl);
  return true;
}

// DのK whose D is a dictionary, as EvalTerm and GetHashElement read it, with
// a key that is a literal without embedded expressions, a variable, or a
// word that names nothing (its own text); pos is just after "の".
bool TfrmPino::PlanPossessive(std::string_view t, size_t& pos, const std::string& word, TExprPiece& out) {
  if (CharAt(t, pos) == '(') return false;
  const std::string ownerName = word.substr(0, word.size() - 2);
  PHashNode owner = FindTermWord(ownerName);
  if (!owner || !(owner->kind == kWordVariable || (owner->kind == kWordDictionary && owner->dict))) return false;
  auto tmpl = std::make_shared<TTemplate>();
  tmpl->possessive = true;
  size_t p = pos;
  SkipBlanks(t, p);
  const char c = CharAt(t, p);
  if (c == '(' || c == '\0') return false;
  if (c == '"' || c == '`') {
    TExprPiece literal;
    if (!PlanTerm(t, p, literal) || literal.tmpl) return false;
    tmpl->key = std::move(literal.text);
  } else if (IsLiteralStart(t, p)) {
    return false;
  } else {
    const std::string key = ReadScriptWord(t, p);
    if (key.empty() || key[0] == '`' || key[0] == '"' || key[0] == '$' || IsDigit(key[0]) || key[0] == '-' ||
        EndsWithChar(key, "の") || key.find('(') != std::string::npos)
      return false;
    if (PHashNode node = FindTermWord(key)) {
      if (node->kind != kWordVariable || base.words.Find(key, false) != node) return false;
      if (CharAt(t, p) == '#') return false;
      if (base.words.IsLocal(node.get())) {
        tmpl->indexLocal = true;
        tmpl->indexName = key;
      }
      tmpl->indexNode = std::move(node);
    } else {
      tmpl->key = EvalArgTextRead(key);  // a word that names nothing is its own text
    }
  }
  pos = p;
  if (base.words.IsLocal(owner.get())) {
    tmpl->tableLocal = true;
    tmpl->tableName = ownerName;
  }
  tmpl->table = std::move(owner);
  out.kind = TExprPiece::kLiteral;
  SetPieceNumber(out, 0);
  out.whole = false;
  out.tmpl = std::move(tmpl);
  return true;
}

bool TfrmPino::PlanTerm(std::string_view t, size_t& pos, TExprPiece& out) {
  SkipBlanks(t, pos);
  const char c = CharAt(t, pos);
  if (c == '"') return PlanQuotedLiteral(t, pos, out);
  if (c == '`') {
    const char quote = c;
    size_t p = pos + 1;
    std::string value;
    for (;;) {
      if (p >= t.size() || t[p] == '\0') return false;  // no end: the reader's error
      const size_t len = CharLen(t, p);
      const std::string_view ch = t.substr(p, len);
      if (ch[0] == quote && len == 1) {
        if (quote == '`' && CharAt(t, p + 1) == '`') {
          value += '`';
          p += 2;
          continue;
        }
        break;
      }
      if (quote == '"' && (ch == "\\" || ch == "￥" || ch == "{" || ch == "｛" || ch == "}" || ch == "｝"))
        return false;
      value.append(ch);
      p += len;
    }
    pos = p + 1;
    out.kind = TExprPiece::kLiteral;
    SetPieceNumber(out, TextToExtended(value));
    out.text = std::move(value);
    return true;
  }
  if (IsHereTextStart(t, pos) || c == '-' || c == '(') return false;
  if (c == '$' || IsDigit(c)) {
    out.kind = TExprPiece::kNumber;
    out.text = ReadNumberTerm(t, pos);
    SetPieceNumber(out, TextToExtended(out.text));
    const std::string& d = out.text;
    out.digits = out.whole && !d.empty() && (d[0] != '0' || d.size() == 1) &&
                 std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    return !out.text.empty();
  }
  const std::string word = ReadScriptWord(t, pos);
  if (word.empty()) return false;
  if (EndsWithChar(word, "の")) return PlanPossessive(t, pos, word, out);
  PHashNode node = FindTermWord(word);
  if (!node || node->kind != kWordVariable) return false;
  if (CharAt(t, pos) == '#') return PlanElement(t, pos, std::move(node), word, out);
  out.kind = TExprPiece::kVariable;
  if (base.words.IsLocal(node.get())) {
    out.local = true;
    out.name = word;
  }
  out.node = std::move(node);
  return true;
}

void TfrmPino::PlanExpression(std::string_view t, TExprPlan& plan) {
  PlanPureExpression(t, plan);
  plan.calls.reset();
  if (plan.usable || t.find('(') == std::string_view::npos) return;
  auto calls = std::make_shared<TCallPlan>();
  if (PlanCallExpression(t, *calls)) {
    plan.calls = std::move(calls);
    return;
  }
  // The whole text one bracket round call terms.
  size_t pos = 0;
  SkipBlanks(t, pos);
  if (CharAt(t, pos) != '(') return;
  std::string inner;
  try {
    inner = ReadBracketedText(t, pos);
  } catch (const std::exception&) {
    return;
  }
  SkipBlanks(t, pos);
  if (pos < t.size()) return;
  calls = std::make_shared<TCallPlan>();
  if (!PlanCallExpression(inner, *calls)) return;
  // A failure of "^" or "%" names the text as the calculator read it, not
  // as the call plan worked it out: left to the reader.
  for (const TExprPiece& p : calls->body.pieces)
    if (p.kind == TExprPiece::kOperator && (p.op == kOpPow || p.op == kOpMod)) return;
  calls->grouped = true;
  plan.calls = std::move(calls);
}

// One operand as the calculator reads it (as EvalTerm reads the first term
// of an argument text, `head`): a term PlanTerm reads, a bracket (its
// expression, then its value handed on as the calculator hands it on), or a
// minus before a number or a bracket.
bool TfrmPino::PlanOperand(std::string_view t, size_t& pos, TExprPlan& plan, bool head, int nesting) {
  SkipBlanks(t, pos);
  const char c = CharAt(t, pos);
  auto unary = [&](CalcOp op) {
    TExprPiece piece;
    piece.kind = TExprPiece::kOperator;
    piece.op = op;
    plan.pieces.push_back(std::move(piece));
  };
  if (c == '(') {
    if (nesting >= kMaxPlanNesting) return false;
    std::string inner;
    try {
      inner = ReadBracketedText(t, pos);
    } catch (const std::exception&) {
      return false;  // unmatched: the reader's error
    }
    size_t p = 0;
    if (!PlanOperators(inner, p, plan, nesting + 1)) return false;
    SkipBlanks(inner, p);
    if (p < inner.size()) return false;  // the calculator would read on past a term
    unary(kOpGroup);
    return true;
  }
  if (c == '-') {
    size_t p = pos + 1;
    SkipBlanks(t, p);
    const char d = CharAt(t, p);
    if (IsDigit(d)) {
      // "-" and the number's text, read as one number either way.
      TExprPiece piece;
      piece.kind = TExprPiece::kNumber;
      const std::string digits = ReadNumberTerm(t, p);
      if (digits.empty()) return false;
      piece.text = "-" + digits;
      const long double number = TextToExtended(piece.text);
      if (!(number < 0)) return false;  // "-0" is a text of its own
      SetPieceNumber(piece, number);
      pos = p;
      plan.pieces.push_back(std::move(piece));
      return true;
    }
    if (d == '(') {
      pos = p;
      if (!PlanOperand(t, pos, plan, head, nesting)) return false;
      unary(head ? kOpNegHead : kOpNeg);
      return true;
    }
    // A minus before a variable.
    TExprPiece piece;
    if (d == '$' || d == '-' || d == '+' || IsLiteralStart(t, p) || !PlanTerm(t, p, piece) ||
        piece.kind != TExprPiece::kVariable)
      return false;
    pos = p;
    plan.pieces.push_back(std::move(piece));
    unary(head ? kOpNegWordHead : kOpNegWord);
    return true;
  }
  if (c == '+') {
    // A plus before a number, where the calculator expects a term.
    size_t p = pos + 1;
    if (head || !IsDigit(CharAt(t, p))) return false;
    TExprPiece piece;
    if (!PlanTerm(t, p, piece) || piece.kind != TExprPiece::kNumber) return false;
    pos = p;
    plan.pieces.push_back(std::move(piece));
    return true;
  }
  TExprPiece piece;
  if (!PlanTerm(t, pos, piece)) return false;
  plan.pieces.push_back(std::move(piece));
  return true;
}

// Operands and the operators between them to the end of the text (or to
// where a term stands where an operator is due), put in postfix order by
// their levels (all left-associative). `firstRead`: the first operand is
// in the plan already.
bool TfrmPino::PlanOperators(std::string_view t, size_t& pos, TExprPlan& plan, int nesting, bool firstRead) {
  if (!firstRead && !PlanOperand(t, pos, plan, false, nesting)) return false;
  std::vector<TExprPiece> pending;  // operators waiting for their right side
  auto flush = [&](int level) {
    while (!pending.empty() && OperatorLevel(pending.back().op) >= level) {
      plan.pieces.push_back(std::move(pending.back()));
      pending.pop_back();
    }
  };
  SkipBlanks(t, pos);
  while (IsOperatorChar(CharAt(t, pos))) {
    TExprPiece op;
    op.kind = TExprPiece::kOperator;
    op.text = ReadOperator(t, pos);
    op.op = OperatorCode(op.text);
    if (op.op == kOpNone) return false;
    SkipBlanks(t, pos);
    const char c = CharAt(t, pos);
    if (c == '\0' || (IsOperatorChar(c) && c != '-' && c != '+')) return false;
    flush(OperatorLevel(op.op));
    pending.push_back(std::move(op));
    if (!PlanOperand(t, pos, plan, false, nesting)) return false;
    SkipBlanks(t, pos);
    if (CharAt(t, pos) == '\0') break;
    if (!IsOperatorChar(CharAt(t, pos))) return false;  // a term where an operator is due
  }
  flush(0);
  return true;
}

void TfrmPino::PlanPureExpression(std::string_view t, TExprPlan& plan, bool calculated) {
  plan.pieces.clear();
  plan.usable = false;
  plan.headCount = 0;
  plan.stackDepth = 1;
  plan.numeric = false;
  plan.templates = false;
  plan.locals = false;
  plan.fixed = false;
  plan.wholeSteps.clear();
  size_t pos = 0;
  SkipBlanks(t, pos);
  const char first = CharAt(t, pos);
  if (first == '(' || first == '-' || (calculated && first == '+')) {
    // A bracket or a minus first: one operand, unless "&" joins terms to it
    // (left to the reader).
    if (!PlanOperand(t, pos, plan, !calculated, 0)) return;
    SkipBlanks(t, pos);
    if (CharAt(t, pos) == '&' && CharAt(t, pos + 1) != '&') return;
    plan.headCount = 1;
  } else {
    TExprPiece piece;
    if (!PlanTerm(t, pos, piece)) return;
    plan.pieces.push_back(std::move(piece));
    for (;;) {
      SkipBlanks(t, pos);
      if (CharAt(t, pos) != '&' || CharAt(t, pos + 1) == '&') break;
      ++pos;
      SkipBlanks(t, pos);
      if (CharAt(t, pos) == '\r' || CharAt(t, pos) == '\n') return;
      TExprPiece joined;
      if (!PlanTerm(t, pos, joined)) return;
      plan.pieces.push_back(std::move(joined));
    }
    plan.headCount = static_cast<uint32_t>(plan.pieces.size());
  }
  // A text the calculator goes on with after a term where an operator is
  // due is read on as the reader reads it.
  if (CharAt(t, pos) != '\0' && IsOperatorChar(CharAt(t, pos)) && !PlanOperators(t, pos, plan, 0, true)) return;
  // A minus and a word alone keep the word's text as written: left to the
  // reader.
  if (plan.pieces.back().kind == TExprPiece::kOperator && plan.pieces.back().op == kOpNegWordHead) return;
  // The operands the postfix form holds at most.
  {
    uint32_t depth = 0;
    for (size_t i = 0; i < plan.pieces.size(); ++i) {
      const TExprPiece& p = plan.pieces[i];
      if (i < plan.headCount) {
        if (i == 0) depth = 1;
      } else if (p.kind != TExprPiece::kOperator) {
        plan.stackDepth = std::max(plan.stackDepth, ++depth);
      } else if (!IsUnaryOp(p.op)) {
        --depth;
      }
    }
  }
  for (const TExprPiece& p : plan.pieces) {
    if (p.tmpl) plan.templates = true;
    if (p.local || (p.tmpl && (p.tmpl->tableLocal || p.tmpl->indexLocal || p.tmpl->columnLocal))) plan.locals = true;
  }
  plan.boundStamp = base.words.LocalStamp();
  plan.usable = plan.stackDepth <= kMaxPlanStack;
  plan.fixed = plan.usable && std::all_of(plan.pieces.begin(), plan.pieces.end(), [](const TExprPiece& p) {
    return p.kind == TExprPiece::kOperator || p.kind == TExprPiece::kNumber || (p.kind == TExprPiece::kLiteral && !p.tmpl);
  });

  // Worked out on numbers alone when no operator looks at a text: no "&"
  // or "=&", and every comparison has a number on its right (a number
  // written in the text, or the result of an operator other than "&"). A
  // variable's kind is known only when it is read.
  if (plan.headCount != 1 || plan.pieces.size() == 1) return;
  enum Static : uint8_t { kIsNumber, kIsOther };
  std::vector<Static> kinds;
  // Variables on the right of a comparison: their kind is known only when
  // they are read, so the plan is not numeric, but it may still be worked
  // out on whole numbers while each of them holds a number.
  std::vector<size_t> numberVariables;
  for (size_t i = 0; i < plan.pieces.size(); ++i) {
    const TExprPiece& p = plan.pieces[i];
    if (p.kind != TExprPiece::kOperator) {
      kinds.push_back(p.kind == TExprPiece::kNumber ? kIsNumber : kIsOther);
      continue;
    }
    if (IsUnaryOp(p.op)) {
      // A bracket keeps its value's kind; a minus is worked out on numbers
      // alone only when it stands before a number.
      if (p.op != kOpGroup && kinds.back() != kIsNumber) return;
      continue;
    }
    const Static right = kinds.back();
    kinds.pop_back();
    if (p.op == kOpConcat || p.op == kOpTextEq) return;
    if (IsComparison(p.op) && p.op != kOpNumberEq && right != kIsNumber) {
      const TExprPiece& operand = plan.pieces[i - 1];
      if (operand.kind != TExprPiece::kVariable || operand.tmpl) return;
      numberVariables.push_back(i - 1);
    }
    kinds.back() = kIsNumber;
  }
  if (kinds.back() != kIsNumber) return;  // a bracket round one term of any kind
  plan.numeric = numberVariables.empty();

  // The whole steps, when every number written is whole: a number right
  // before an operator is that operator's right operand (postfix order),
  // so the two make one step.
  if (!plan.usable) return;
  std::vector<TWholeStep> steps;
  for (size_t i = 0; i < plan.pieces.size(); ++i) {
    const TExprPiece& p = plan.pieces[i];
    TWholeStep step;
    if (p.kind == TExprPiece::kOperator && IsUnaryOp(p.op)) {
      // A bracket hands a whole number on as it is.
      if (p.op == kOpGroup) continue;
      step.kind = TWholeStep::kOperator;
      step.op = p.op;
    } else if (p.kind == TExprPiece::kOperator) {
      step.op = p.op;
      if (!steps.empty() && steps.back().kind == TWholeStep::kNumber && i > 0 &&
          plan.pieces[i - 1].kind != TExprPiece::kOperator && steps.size() > 1) {
        steps.back().kind = TWholeStep::kOperatorNumber;
        steps.back().op = p.op;
        steps.back().code = TWholeStep::Code(TWholeStep::kOperatorNumber, p.op);
        // A variable read right before is that operator's left operand:
        // the three make one step.
        if (TWholeStep& read = steps[steps.size() - 2]; read.kind == TWholeStep::kVariable) {
          read.kind = TWholeStep::kVariableOperatorNumber;
          read.op = p.op;
          read.code = TWholeStep::Code(TWholeStep::kVariableOperatorNumber, p.op);
          read.value = steps.back().value;
          steps.pop_back();
        }
        continue;
      }
      step.kind = TWholeStep::kOperator;
    } else if (p.kind == TExprPiece::kVariable) {
      step.kind = std::find(numberVariables.begin(), numberVariables.end(), i) == numberVariables.end()
                      ? TWholeStep::kVariable
                      : TWholeStep::kNumberVariable;
      step.piece = static_cast<uint32_t>(i);
    } else if (p.tmpl && p.tmpl->table && !p.tmpl->possessive) {
      step.kind = TWholeStep::kElement;
      step.piece = static_cast<uint32_t>(i);
    } else {
      if (p.tmpl || !p.whole) return;
      step.kind = TWholeStep::kNumber;
      step.value = p.integer;
    }
    step.code = TWholeStep::Code(step.kind, step.op);
    steps.push_back(step);
  }
  plan.wholeSteps = std::move(steps);
}

[[gnu::flatten]] bool TfrmPino::RunWholePlan(const TExprPlan& plan, const TKnownWhole* known, int64_t& result) {
  if (plan.wholeSteps.empty() || !RoomOnStack() || !BindLocals(plan)) return false;
  int64_t wholes[kMaxPlanStack];
  size_t depth = 0;
  // One dispatch a step: the operator's case is its own code.
  // A variable's whole number (false: it holds none).
  auto read = [&](const TWholeStep& step, int64_t& out) __attribute__((always_inline)) {
    const THashNode& node = *plan.pieces[step.piece].node;
    if (node.kind != kWordVariable || node.table) return false;
    if (known && known->node == &node) {
      out = known->value;
      return true;
    }
    return node.Whole(out);
  };
#define PINO_WHOLE_OPERATOR(op)                                                              \
  case TWholeStep::Code(TWholeStep::kOperator, op):                                          \
    --depth;                                                                                 \
    if (!CombineWholes(op, wholes[depth - 1], wholes[depth], wholes[depth - 1])) return false; \
    break;                                                                                   \
  case TWholeStep::Code(TWholeStep::kOperatorNumber, op):                                    \
    if (!CombineWholes(op, wholes[depth - 1], step.value, wholes[depth - 1])) return false;   \
    break;                                                                                   \
  case TWholeStep::Code(TWholeStep::kVariableOperatorNumber, op): {                          \
    int64_t left;                                                                            \
    if (!read(step, left) || !CombineWholes(op, left, step.value, wholes[depth])) return false; \
    ++depth;                                                                                 \
    break;                                                                                   \
  }
  for (const TWholeStep& step : plan.wholeSteps) {
    switch (step.code) {
      case TWholeStep::Code(TWholeStep::kNumber, kOpNone):
        wholes[depth++] = step.value;
        break;
      case TWholeStep::Code(TWholeStep::kVariable, kOpNone):
        if (!read(step, wholes[depth++])) return false;
        break;
      case TWholeStep::Code(TWholeStep::kNumberVariable, kOpNone): {
        // Of the text kind, it makes the comparison compare texts.
        const std::string& tag = plan.pieces[step.piece].node->typeTag;
        if (tag.size() != 1 || tag[0] != 'e' || !read(step, wholes[depth++])) return false;
        break;
      }
      case TWholeStep::Code(TWholeStep::kElement, kOpNone):
        if (!ElementWhole(*plan.pieces[step.piece].tmpl, wholes[depth++])) return false;
        break;
      PINO_WHOLE_BINARY_OPERATORS(PINO_WHOLE_OPERATOR)
      case TWholeStep::Code(TWholeStep::kOperator, kOpNeg):
      case TWholeStep::Code(TWholeStep::kOperator, kOpNegHead):
        if (!UnaryWhole(step.op, wholes[depth - 1])) return false;
        break;
      default:
        return false;  // an operator whole numbers do not work out here
    }
  }
#undef PINO_WHOLE_OPERATOR
  result = wholes[0];
  SetTag(lastTag, 'e');
  return true;
}

// The index a variable gives an element X#i, as its text reads (-1: not a
// whole number that fits), without writing a whole number's digits.
long long TfrmPino::ElementIndex(const THashNode& at) {
  long long index = -1;
  if (int64_t whole; !at.table && at.WholeWithDigits(whole)) return whole <= 0x7FFFFFFF ? whole : -1;
  if (!ReadDecimalInt(at.table ? at.GetValue() : at.Text(), index)) return -1;
  return index;
}

// The row an element X#i names now (below 0: none, as for an empty
// index): false when the table or the index word is no longer a variable.
bool TfrmPino::ElementRow(const TTemplate& element, long long& index) {
  if (element.table->kind != kWordVariable) return false;
  index = element.index;
  if (const THashNode* at = element.indexNode.get()) {
    if (at->kind != kWordVariable) return false;
    index = ElementIndex(*at);
  }
  return true;
}

// The column of a cell X#i#j the same way.
bool TfrmPino::ElementColumn(const TTemplate& element, long long& index) {
  index = element.column;
  if (const THashNode* at = element.columnNode.get()) {
    if (at->kind != kWordVariable) return false;
    index = ElementIndex(*at);
  }
  return true;
}

// The text of the row or the cell an element names now (empty when an
// index is below 0); false as for ElementRow.
bool TfrmPino::ElementText(const TTemplate& element, std::string& value) {
  THashNode& table = *element.table;
  long long row, column = 0;
  if (!ElementRow(element, row) || (element.cell && !ElementColumn(element, column))) return false;
  if (row < 0 || column < 0)
    value.clear();
  else if (element.cell)
    value = table.GetTableCell(static_cast<int>(column), static_cast<int>(row));
  else
    value = table.GetTableRow(static_cast<int>(row));
  return true;
}

// An element X#i read as a whole number, as the integer form of a plan
// reads its text (false: it is not one, or a word is no longer a
// variable).
[[gnu::noinline]] bool TfrmPino::ElementWhole(const TTemplate& element, int64_t& out) {
  THashNode& table = *element.table;
  long long index;
  if (element.cell) {
    std::string value;
    return ElementText(element, value) && WholeOfText(value, out);
  }
  if (!ElementRow(element, index) || index < 0) return false;  // below 0: an empty text
  if (table.TableRowWhole(static_cast<int>(index), out)) return true;
  return WholeOfText(table.GetTableRow(static_cast<int>(index)), out);
}

// Works out the literals with embedded expressions for this run; false
// when an expression must be read.
bool TfrmPino::FillTemplates(const TExprPlan& plan) {
  for (const TExprPiece& p : plan.pieces) {
    if (!p.tmpl) continue;
    std::string& value = p.tmpl->value;
    if (p.tmpl->possessive) {
      // DのK as GetHashElement reads it.
      const THashNode& owner = *p.tmpl->table;
      const std::string* key = &p.tmpl->key;
      if (const THashNode* at = p.tmpl->indexNode.get()) {
        if (at->kind != kWordVariable || at->table) return false;
        key = &at->Text();
      }
      if (owner.kind == kWordVariable) {
        // Its name=value lines, unless its value names a word that is not
        // a variable (read then as that word).
        const std::string raw = owner.GetValue();
        if (PHashNode named = base.words.Find(raw, false); named && named->kind != kWordVariable) return false;
        value = LookupNameValueLine(raw, *key);
        p.tmpl->tag = "s";
        continue;
      }
      if (owner.kind != kWordDictionary || !owner.dict) return false;
      const TDictionary::Entry* entry = owner.dict->Find(*key);
      if (!entry) {
        value.clear();
        p.tmpl->tag = "s";
        continue;
      }
      value.assign(entry->Value());
      // The tag's last character, as the term reader takes it.
      if (entry->TagChar() == 0)
        p.tmpl->tag = "";
      else if (entry->TagChar() == 'e')
        p.tmpl->tag = "e";
      else if (entry->TagChar() == 's')
        p.tmpl->tag = "s";
      else
        return false;
      continue;
    }
    if (p.tmpl->table) {
      // X#i as GetTableElement reads it.
      THashNode& table = *p.tmpl->table;
      long long index;
      if (p.tmpl->cell) {
        if (!ElementText(*p.tmpl, value)) return false;
      } else {
        if (!ElementRow(*p.tmpl, index)) return false;
        if (int64_t whole; index >= 0 && table.TableRowWhole(static_cast<int>(index), whole))
          FormatIntegerTo(value, whole);
        else
          value = index >= 0 ? table.GetTableRow(static_cast<int>(index)) : std::string();
      }
      p.tmpl->tag = value.empty() ? "" : (value[0] == '$' || IsDigit(value[0])) ? "e" : "s";
      continue;
    }
    value.clear();
    for (const TTemplate::Part& part : p.tmpl->parts) {
      if (!part.expr) {
        value += part.text;
        continue;
      }
      if (!AppendEmbedded(*part.expr, value)) return false;
    }
  }
  return true;
}

// An embedded {expression}'s value added to a literal's text: a whole
// number written straight after it, a lone variable's text copied once;
// anything else worked out apart first. False (the literal must be read)
// when the expression must be read.
bool TfrmPino::AppendEmbedded(const TExprPlan& plan, std::string& value) {
  if (int64_t whole; !plan.wholeSteps.empty() && RunWholePlan(plan, nullptr, whole)) {
    AppendInteger(value, whole);
    return true;
  }
  if (plan.pieces.size() == 1 && plan.pieces[0].kind == TExprPiece::kVariable) {
    if (!RoomOnStack() || !BindLocals(plan)) return false;
    const THashNode& node = *plan.pieces[0].node;
    if (node.kind != kWordVariable) return false;
    SetTag(lastTag, node.typeTag);
    if (node.table)
      value += node.GetValue();
    else if (int64_t whole; node.HoldsWholeOnly() && node.WholeWithDigits(whole))
      AppendInteger(value, whole);  // its digits written here, not kept in the word first
    else
      value += node.Text();
    return true;
  }
  std::string inner;
  if (!RunExpressionPlan(plan, inner)) return false;
  value += inner;
  return true;
}

// A plan is kept from call to call while the same local names are in
// sight, but each call has its own local words: they are found again once
// the scopes have changed, through the slot of each name (no hashing of
// the name), by name when the slot finds no local word. False (nothing
// done) when a name no longer finds a word.
bool TfrmPino::RebindLocals(const TExprPlan& plan) {
  const uint64_t stamp = base.words.LocalStamp();
  THashPn& words = base.words;
  auto rebind = [&](PHashNode& node, std::string_view name, TLocalSlot& slot, bool exact) {
    if (const PHashNode* local = words.InnermostLocal(name, slot)) {
      // Held without a share of the word: the plan reads it only while the
      // local words are those of `boundStamp`, and they live at least as
      // long as that stamp is the current one. A recursion binds each
      // depth's words in turn, so no count is moved up and down for it.
      if (node.get() != local->get()) node = PHashNode(PHashNode(), local->get());
      return true;
    }
    node = exact ? words.Find(name, false) : FindTermWord(name);
    return node != nullptr;
  };
  for (const TExprPiece& p : plan.pieces) {
    auto& piece = const_cast<TExprPiece&>(p);
    if (piece.local && !rebind(piece.node, piece.name, piece.localSlot, false)) return false;
    if (!p.tmpl) continue;
    TTemplate& tmpl = *p.tmpl;
    if (tmpl.tableLocal && !rebind(tmpl.table, tmpl.tableName, tmpl.tableSlot, false)) return false;
    if (tmpl.indexLocal && !rebind(tmpl.indexNode, tmpl.indexName, tmpl.indexSlot, true)) return false;
    if (tmpl.columnLocal && !rebind(tmpl.columnNode, tmpl.columnName, tmpl.columnSlot, true)) return false;
  }
  plan.boundStamp = stamp;
  return true;
}

void TfrmPino::PlanCondition(std::string_view condition, TExprPlan& plan) {
  // The calculator reads the whole condition, its first term as it reads
  // one after an operator.
  PlanPureExpression(condition, plan, true);
  plan.calls.reset();
  // It reads "&" as an operator of its own level; a text that begins with
  // terms joined by it, or has no operator at all, is left to it.
  if (plan.headCount != 1 || plan.pieces.size() < 2) plan.usable = false;
  if (plan.usable || condition.find('(') == std::string_view::npos) return;
  // Call terms joined by comparisons and logic alone: those operators
  // cannot fail, so the calculator's message for the whole condition is
  // never wanted, and the call plan works it out as the calculator does.
  auto calls = std::make_shared<TCallPlan>();
  if (!PlanCallExpression(condition, *calls) || calls->body.pieces.size() < 3) return;
  for (const TExprPiece& p : calls->body.pieces)
    if (p.kind == TExprPiece::kOperator && OperatorLevel(p.op) > 2) return;
  calls->condition = true;
  plan.calls = std::move(calls);
}

// Evaluates a pre-read text; false (nothing done) when it must be read: a
// variable has become another kind of word, the evaluation fails (reading
// it gives the error with its message), or terms are nested so deep that
// reading may stop with the stack-full error.
bool TfrmPino::RunPlanInto(const TExprPlan& plan, std::string* textOut, THashNode* target, TKnownWhole* known) {
  if (!RoomOnStack()) return false;
  if (!BindLocals(plan)) return false;
  // The whole form reads elements itself: the templates are filled only
  // when it does not give the value.
  if (plan.templates && plan.wholeSteps.empty() && !FillTemplates(plan)) return false;
  // What is known is read here; once the target is written it is known
  // again only as the whole number written.
  const TKnownWhole before = known ? *known : TKnownWhole();
  if (known && known->node == target) known->node = nullptr;
  const TExprPiece* pieces = plan.pieces.data();
  const size_t count = plan.pieces.size();
  if (plan.numeric) {
    if (int64_t whole; plan.wholeSteps.empty() ? RunIntegerPlan(plan, &before, whole)
                                               : RunWholePlan(plan, &before, whole)) {
      SetTag(lastTag, 'e');
      if (target) {
        target->SetWhole(whole);
        if (known) *known = TKnownWhole{target, whole};
      } else {
        FormatIntegerTo(*textOut, whole);
      }
      return true;
    }
    if (plan.templates && !plan.wholeSteps.empty() && !FillTemplates(plan)) return false;
    long double numbers[kMaxPlanStack];
    size_t depth = 0;
    for (size_t i = 0; i < count; ++i) {
      const TExprPiece& p = pieces[i];
      if (p.kind == TExprPiece::kOperator) {
        if (IsUnaryOp(p.op)) {
          if (!UnaryNumber(p.op, numbers[depth - 1])) return false;
          continue;
        }
        --depth;
        if (!CombineNumbers(p.op, numbers[depth - 1], numbers[depth], numbers[depth - 1])) return false;
      } else if (p.kind == TExprPiece::kVariable) {
        const THashNode& node = *p.node;
        if (node.kind != kWordVariable) return false;
        numbers[depth++] = node.Number();
      } else {
        numbers[depth++] = p.tmpl ? TextToExtended(p.tmpl->value) : p.number;
      }
    }
    SetTag(lastTag, "e");
    if (target)
      target->SetNumber(numbers[0]);
    else
      FormatExtendedTo(*textOut, numbers[0]);
    return true;
  }
  // Elements were left to the whole form, which gives no text result.
  if (plan.templates && !plan.wholeSteps.empty() && !FillTemplates(plan)) return false;
  // A text result is written once everything is read (the target may be
  // read as one of the terms).
  auto out = [&]() -> std::string& { return target ? target->EditText() : *textOut; };
  for (const TExprPiece& p : plan.pieces)
    if (p.kind == TExprPiece::kVariable && p.node->kind != kWordVariable) return false;
  if (plan.headCount == count) {
    // No operator: the term's text, or the terms' texts joined.
    if (count == 1) {
      SetTag(lastTag, PieceTag(pieces[0]));
      if (target && pieces[0].kind == TExprPiece::kVariable && !pieces[0].node->table) {
        // Both forms are copied: a number stays one.
        if (pieces[0].node.get() != target) target->CopyValue(*pieces[0].node);
        return true;
      }
      // Copied straight into its place (a conditional expression would copy
      // it into a temporary first).
      if (const std::string* text = HeldPieceText(pieces[0]))
        out().assign(*text);
      else
        out() = pieces[0].node->GetValue();
      return true;
    }
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
      const std::string* text = HeldPieceText(pieces[i]);
      joined += text ? *text : pieces[i].node->GetValue();
    }
    SetTag(lastTag, "s");
    out() = std::move(joined);
    return true;
  }
  Operand stack[kMaxPlanStack];
  Operand& head = stack[0];
  PieceOperand(pieces[0], head);
  if (plan.headCount > 1) {
    std::string joined = TextOf(head);
    for (size_t i = 1; i < plan.headCount; ++i) {
      Operand next;
      PieceOperand(pieces[i], next);
      joined += TextOf(next);
    }
    head.text = std::move(joined);
    head.ref = nullptr;
    head.kind = kTokText;
  }
  // The head is the first operand, its number read from its text. Its kind
  // decides nothing: only a right operand's kind counts (Combine), and the
  // head is always on the left.
  if (plan.headCount > 1) head.number = TextToExtended(head.text);
  try {
    size_t depth = 1;
    for (size_t i = plan.headCount; i < count; ++i) {
      const TExprPiece& p = pieces[i];
      if (p.kind != TExprPiece::kOperator) {
        PieceOperand(p, stack[depth++]);
        continue;
      }
      if (IsUnaryOp(p.op)) {
        if (!UnaryOperand(p.op, stack[depth - 1])) return false;
        continue;
      }
      Operand& right = stack[--depth];
      Operand& left = stack[depth - 1];
      left = Combine(p.op, left, right);
    }
    Operand& v = stack[0];
    if (v.kind == kTokText) {
      lastTag = "s";
      out() = TextOf(v);
      return true;
    }
    if (!std::isfinite(v.number)) return false;
    lastTag = "e";
    if (target)
      target->SetNumber(v.number);
    else
      FormatExtendedTo(*textOut, v.number);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A plan that joins texts to the variable's own text (its first piece),
// appended in place; false (nothing done) when a joined piece is that
// variable too, or a word is no longer a variable.
bool TfrmPino::AppendPlanned(const TExprPlan& plan, THashNode& node) {
  if (StackNearlyFull()) return false;
  if (!BindLocals(plan)) return false;
  if (plan.templates && !FillTemplates(plan)) return false;
  for (size_t i = 1; i < plan.pieces.size(); ++i) {
    const TExprPiece& p = plan.pieces[i];
    if (p.kind == TExprPiece::kVariable && (p.node.get() == &node || p.node->kind != kWordVariable)) return false;
  }
  for (size_t i = 1; i < plan.pieces.size(); ++i) {
    const TExprPiece& p = plan.pieces[i];
    // Only texts are joined here: a literal's number is never needed.
    if (const std::string* text = p.kind == TExprPiece::kVariable ? nullptr : HeldPieceText(p)) {
      node.EditText() += *text;
      continue;
    }
    Operand piece;
    PieceOperand(p, piece);
    node.EditText() += TextOf(piece);
  }
  SetTag(lastTag, "s");
  return true;
}

std::string TfrmPino::EvalArgTextRead(std::string_view text) {
  const std::string copy(text);  // the text may be a value a term replaces
  const std::string_view t(copy);
  size_t pos = 0;
  SkipBlanks(t, pos);
  std::string value = EvalTerm(t, pos);
  return ContinueArgText(t, pos, value);
}


// A call plan's failure: a condition's as the calculator reports it, with
// the whole text as written; an argument text's as FailCalculation.
void TfrmPino::FailCallPlan(const TCallPlan& plan, const std::exception& e, const std::string& head,
                            std::string_view headTag) {
  if (plan.condition) {
    if (std::string_view(e.what()).find("計算式に誤りがあります。") != std::string_view::npos) throw;
    throw EPino(FormatErrorMsg(base, "計算式に誤りがあります。%s%s", std::string(e.what()), plan.text));
  }
  FailCalculation(e, head, headTag != "s" && IsPlainNumberText(head), std::string_view(plan.text).substr(plan.restAt));
}

// A calculation whose first term was worked out apart failed: the message
// shows that term as a value (a number as it is, any other value as a raw
// literal) before the rest of the text as written. A failure that says so
// already is passed on as it is.
void TfrmPino::FailCalculation(const std::exception& e, const std::string& head, bool numberHead,
                               std::string_view rest) {
  if (std::string_view(e.what()).find("計算式に誤りがあります。") != std::string_view::npos) throw;
  std::string expr = numberHead && !head.empty() ? head : (head.empty() ? std::string("``") : QuoteRawLiteral(head));
  expr.append(rest);
  throw EPino(FormatErrorMsg(base, "計算式に誤りがあります。%s%s", std::string(e.what()), expr));
}

std::string TfrmPino::ContinueArgText(std::string_view t, size_t pos, std::string& value) {
  for (;;) {
    SkipBlanks(t, pos);
    if (CharAt(t, pos) == '&' && CharAt(t, pos + 1) != '&') {
      ++pos;
      SkipBlanks(t, pos);
      if (CharAt(t, pos) == '\r' || CharAt(t, pos) == '\n') {
        ReadLineMark(t, pos);
        SkipBlanks(t, pos);
      }
      value += EvalTerm(t, pos);
      lastTag = "s";
      continue;
    }
    break;
  }
  if (!IsOperatorChar(CharAt(t, pos))) return std::move(value);
  // An operator follows: the whole text is one expression, the value read so
  // far standing for its first part.
  // This is the expression "(" + the value as program text + the rest + ")";
  // the value is handed over as its first operand instead of being written
  // out and read back.
  const bool numberHead = lastTag != "s" && !value.empty() && IsPlainNumberText(value);
  const std::string_view rest = t.substr(pos);
  try {
    DepthGuard guard(base);
    Calculator calc(*this, rest, 0);
    Operand first;
    first.text = value;
    first.kind = numberHead ? kTokNumber : kTokText;
    calc.SeedFirst(std::move(first));
    Operand v = calc.Run();
    if (v.kind == kTokText) {
      lastTag = "s";
      return v.text;
    }
    if (!std::isfinite(v.number)) CalcFail("計算結果が不正");
    lastTag = "e";
    return FormatExtended(v.number);
  } catch (const std::exception& e) {
    FailCalculation(e, value, numberHead, rest);
  }
}

// ---------------------------------------------------------------------------
// Call terms pre-read. A text whose terms include calls of user functions
// or built-in commands, F(a,b), runs code, so it is not a `usable` plan;
// its call plan works it out in the order the calculator reads it: each
// term when it is reached, an operator's left side combined when a looser
// operator follows. A call runs once: a call term whose arguments cannot
// be worked out from the plan is called the way the term reader calls it,
// and when a call has changed the word table, the text is read on from
// just after that call with what was worked out so far.

namespace {

// The items of a call pattern ("?と,?を"): the particles, or false when an
// item is not one argument ("?" exactly once, at its start).
bool CallPatternItems(std::string_view pattern, std::vector<std::string_view>& items) {
  items.clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = pattern.find(',', start);
    std::string_view item = pattern.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty() || item.front() != '?') return false;
    item.remove_prefix(1);
    if (item.find('?') != std::string_view::npos) return false;
    items.push_back(item);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

bool IsCallComma(char c) { return c == ',' || static_cast<unsigned char>(c) == 0xA4; }

// Where a literal "…" or `…` that starts at pos ends (just after it), as the
// literal reader finds it; npos when it does not end.
size_t ReadLiteralEnd(std::string_view t, size_t pos) {
  try {
    size_t p = pos;
    ReadQuotedLiteral(t, p);
    return p;
  } catch (const std::exception&) {
    return std::string_view::npos;
  }
}

// A number the calculator wrote that reads back as itself: digits with an
// optional "-".
bool IsSimpleIntegerText(std::string_view t) {
  size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (!IsDigit(t[i])) return false;
  return true;
}

}  // namespace

// An argument of a call term that is one bracket, one literal, one element
// X#i or one call of a user function, read as the call syntax reads it: a
// bracket's text is worked out as an argument text, an element is read, and
// their values handed on as a number or a raw literal (as an expression's
// is); a literal is an argument text of its own; a call's value is handed
// on as a call's value is. False: not one of these (or not pre-read).
bool TfrmPino::PlanWholeArgument(std::string_view arg, bool command, TCallTerm::Arg& planned) {
  const char c = arg[0];
  size_t end = 0;
  if (c == '(') {
    std::string inner;
    try {
      inner = ReadBracketedText(arg, end);
    } catch (const std::exception&) {
      return false;
    }
    if (end != arg.size() || inner.empty()) return false;
    PlanPureExpression(inner, planned.plan);
    if (!planned.plan.usable) return false;
    planned.calculated = true;
    return true;
  }
  if (c == '"' || c == '`') {
    if (ReadLiteralEnd(arg, 0) != arg.size()) return false;
    PlanPureExpression(arg, planned.plan);
    if (!planned.plan.usable || planned.plan.pieces.size() != 1) return false;
    if (command) planned.text.assign(arg);
    return true;
  }
  const size_t hash = arg.find('#');
  const size_t paren = arg.find('(');
  if (hash != std::string_view::npos && paren == std::string_view::npos &&
      arg.find_first_of(" \t\"`&+-*/%=<>^|!$") == std::string_view::npos) {
    PlanPureExpression(arg, planned.plan);
    if (!planned.plan.usable || planned.plan.pieces.size() != 1 || !planned.plan.pieces[0].tmpl ||
        !planned.plan.pieces[0].tmpl->table || planned.plan.pieces[0].tmpl->possessive)
      return false;
    planned.calculated = true;
    return true;
  }
  if (command || paren == std::string_view::npos || paren == 0 || arg.back() != ')') return false;
  auto calls = std::make_shared<TCallPlan>();
  if (!PlanCallExpression(arg, *calls) || calls->body.pieces.size() != 1 ||
      calls->body.pieces[0].kind != TExprPiece::kCall || calls->body.pieces[0].call->command)
    return false;
  planned.plan.calls = std::move(calls);
  planned.calculated = true;
  planned.nestedCall = true;
  return true;
}

bool TfrmPino::PlanCallTerm(std::string_view t, size_t& pos, TExprPiece& out) {
  SkipBlanks(t, pos);
  const char c = CharAt(t, pos);
  if (c == '\0' || c == '"' || c == '`' || c == '$' || c == '-' || c == '(' || IsDigit(c) || IsHereTextStart(t, pos))
    return false;
  auto term = std::make_shared<TCallTerm>();
  term->word = ReadScriptWord(t, pos);
  if (term->word.empty() || EndsWithChar(term->word, "の") || CharAt(t, pos) != '(') return false;
  term->node = FindTermWord(term->word);
  if (!term->node || (term->node->kind != kWordLabel && term->node->kind != kWordCommand)) return false;
  term->command = term->node->kind == kWordCommand;
  term->paren = pos;
  // The arguments: brackets and literals kept whole, no line breaks.
  size_t p = pos + 1;
  int depth = 0;
  for (;;) {
    if (p >= t.size()) return false;
    const char ch = t[p];
    if (IsLeadByte(static_cast<unsigned char>(ch))) {
      p += CharLen(t, p);
      continue;
    }
    if (ch == '"' || ch == '`') {
      const size_t close = ReadLiteralEnd(t, p);
      if (close == std::string_view::npos) return false;
      p = close;
      continue;
    }
    if (ch == '(') {
      ++depth;
      ++p;
      continue;
    }
    if (ch == ')') {
      if (depth == 0) break;
      --depth;
      ++p;
      continue;
    }
    if (ch == '@' || ch == '\r' || ch == '\n' || ch == '\0' || ch == '&' || ch == '|' || ch == ':' || ch == ';' ||
        ch == '?' || ch == '\\')
      return false;
    ++p;
  }
  const std::string_view inner = t.substr(pos + 1, p - pos - 1);
  term->pattern = term->node->pattern;
  std::vector<std::string_view> items;
  if (term->pattern.empty()) {
    if (!inner.empty()) return false;
  } else {
    if (inner.empty() || !CallPatternItems(term->pattern, items)) return false;
    // The arguments, split at the commas outside brackets and literals.
    std::vector<std::string_view> parts;
    size_t start = 0;
    int level = 0;
    for (size_t q = 0;;) {
      if (q >= inner.size()) {
        parts.push_back(inner.substr(start));
        break;
      }
      if (inner[q] == '"' || inner[q] == '`') {
        q = ReadLiteralEnd(inner, q);
        continue;
      }
      if (inner[q] == '(') ++level;
      if (inner[q] == ')') --level;
      if (level == 0 && IsCallComma(inner[q])) {
        parts.push_back(inner.substr(start, q - start));
        start = ++q;
        continue;
      }
      q += CharLen(inner, q);
    }
    if (parts.size() != items.size()) return false;
    for (size_t k = 0; k < parts.size(); ++k) {
      std::string_view arg = parts[k];
      while (!arg.empty() && (arg.front() == ' ' || arg.front() == '\t')) arg.remove_prefix(1);
      while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.remove_suffix(1);
      if (arg.empty()) return false;
      TCallTerm::Arg planned;
      planned.source.assign(arg);
      if (PlanWholeArgument(arg, term->command, planned)) {
        planned.plan.generation = base.words.Generation();
        term->args.push_back(std::move(planned));
        continue;
      }
      if (arg.find_first_of(" \t()\"`#") != std::string_view::npos) return false;
      size_t q = 0;
      ReadWord(arg, q);
      if (q == arg.size()) {
        // A plain word: the call evaluates it, after matching took off a
        // particle that ends it.
        if (!items[k].empty() && EndsInParticle(arg, items[k])) return false;
        if (term->command) {
          // A command is given the word as written and reads it as it
          // reads any argument.
          planned.text.assign(arg);
          term->args.push_back(std::move(planned));
          continue;
        }
        PlanPureExpression(arg, planned.plan);
        if (!planned.plan.usable) return false;
        if (planned.plan.pieces.size() == 1) {
          const TExprPiece& only = planned.plan.pieces[0];
          if (only.kind == TExprPiece::kNumber && only.whole && FormatInteger(only.integer) == only.text) {
            planned.whole = true;
            planned.integer = only.integer;
          }
        }
      } else {
        // An expression: worked out by the calculator while the arguments
        // are read.
        if (!IsOperatorChar(arg[q])) return false;
        PlanPureExpression(arg, planned.plan);
        if (!planned.plan.usable || planned.plan.headCount != 1 || planned.plan.pieces.size() < 2) return false;
        planned.calculated = true;
      }
      planned.plan.generation = base.words.Generation();
      term->args.push_back(std::move(planned));
    }
  }
  bool particleFree = true;  // no text ends in its item's particle: matching leaves them as pushed
  for (size_t k = 0; k < term->args.size(); ++k)
    if (!items[k].empty() && EndsInParticle(term->args[k].text, items[k])) particleFree = false;
  if (term->command && particleFree) {
    term->known = std::make_unique<TCommandPlan>();
    term->known->hints.resize(term->args.size());
    // A worked-out value may be another on every call: only its pre-read
    // form is kept.
    for (size_t k = 0; k < term->args.size(); ++k)
      if (term->args[k].calculated) term->known->hints[k].varies = true;
  }
  pos = p + 1;
  out.kind = TExprPiece::kCall;
  out.call = std::move(term);
  return true;
}

bool TfrmPino::PlanCallExpression(std::string_view t, TCallPlan& plan) {
  plan.text.assign(t);
  plan.generation = base.words.Generation();
  TExprPlan& body = plan.body;
  body.pieces.clear();
  plan.ends.clear();
  plan.variables.clear();
  bool anyCall = false;
  size_t pos = 0;
  auto term = [&]() {
    SkipBlanks(t, pos);
    const size_t at = pos;
    TExprPiece piece;
    if (PlanTerm(t, pos, piece) && !piece.tmpl) {
      if (piece.local) body.locals = true;
      if (piece.kind == TExprPiece::kVariable) plan.variables.push_back(static_cast<uint32_t>(body.pieces.size()));
    } else {
      pos = at;
      piece = TExprPiece();
      if (!PlanCallTerm(t, pos, piece)) return false;
      anyCall = true;
    }
    body.pieces.push_back(std::move(piece));
    plan.ends.push_back(pos);
    return true;
  };
  if (!term()) return false;
  SkipBlanks(t, pos);
  // Terms joined to the first by "&" are left to the reader.
  if (CharAt(t, pos) == '&' && CharAt(t, pos + 1) != '&') return false;
  plan.restAt = pos;
  while (IsOperatorChar(CharAt(t, pos))) {
    TExprPiece op;
    op.kind = TExprPiece::kOperator;
    op.text = ReadOperator(t, pos);
    op.op = OperatorCode(op.text);
    if (op.op == kOpNone) return false;
    body.pieces.push_back(std::move(op));
    plan.ends.push_back(pos);
    SkipBlanks(t, pos);
    const char c = CharAt(t, pos);
    if (c == '\0' || IsOperatorChar(c)) return false;
    if (!term()) return false;
    SkipBlanks(t, pos);
    if (CharAt(t, pos) == '\0') break;
    if (!IsOperatorChar(CharAt(t, pos))) return false;
  }
  if (CharAt(t, pos) != '\0') return false;
  body.headCount = 1;
  body.boundStamp = base.words.LocalStamp();
  body.generation = plan.generation;
  return anyCall;
}

namespace {

// A call term's value, read from それ after the call (それ is put back
// after this: its text is taken, not copied): its text, or a whole number
// only, in `whole` when asked for (the extended number is then left to the
// caller), else as the number it reads as.
void ReadCallValue(THashNode& sore, std::string& text, long double& number, bool& numberOnly, int64_t* whole) {
  if (sore.table) {
    text = sore.GetValue();
    number = TfrmPino::TextToExtended(text);
    return;
  }
  numberOnly = sore.HoldsWholeOnly();
  if (numberOnly && whole)
    sore.WholeWithDigits(*whole);
  else
    number = sore.Number();
  if (!numberOnly) text = std::move(sore.EditText());
}

}  // namespace

void TfrmPino::RunCallTerm(const TCallPlan& plan, const TCallTerm& term, std::string& text, long double& number,
                           bool& numberOnly, int64_t* whole) {
  // What the term reader checks before it reads a term.
  if (StackNearlyFull())
    throw EPino(FormatErrorMsg(base, "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
  numberOnly = false;
  if (term.command) {
    RunCommandTerm(plan, term, text, number, numberOnly, whole);
    return;
  }
  THashNode& node = *term.node;
  const size_t count = term.args.size();
  bool planned = node.kind == kWordLabel && SameText(node.pattern, term.pattern) &&
                 base.args.Count() + static_cast<int>(count) <= 5000;
  // The values go straight into the words the call reads them from: a
  // number stays a number. They become the call's arguments when it
  // begins; until then the last call's are there as they were.
  if (termCallDepth == termCallValues.size()) termCallValues.push_back(std::make_unique<TCallArguments>());
  TCallArguments& values = *termCallValues[termCallDepth++];
  struct GiveBack {
    size_t& depth;
    ~GiveBack() { --depth; }
  } giveBack{termCallDepth};
  values.clear();
  char lastCalculatedTag[3] = {};  // what reading the last argument back leaves, when it is an expression
  if (planned) {
    values.resize(count);
    // The expressions first (the argument reader works them out), then the
    // plain words (the call evaluates them once it has begun).
    bool ranCall = false;  // a call among the arguments has run: nothing is read again
    for (size_t k = 0; k < count; ++k) {
      const TCallTerm::Arg& arg = term.args[k];
      if (!arg.calculated) continue;
      THashNode& value = values[k];
      const bool current = arg.plan.generation == base.words.Generation();
      // Worked out on whole numbers, the value is one and reads back as
      // itself: it goes in as that number.
      if (int64_t whole; current && !arg.plan.wholeSteps.empty() && RunWholePlan(arg.plan, nullptr, whole)) {
        value.SetWhole(whole);
        SetTag(lastTag, 'e');  // as working it out the usual way leaves it
        if (k + 1 == count) lastTag.copy(lastCalculatedTag, 2);
        continue;
      }
      if (arg.nestedCall) {
        // Kept while it runs: the call may plan other texts in its place.
        const std::shared_ptr<const TCallPlan> keep = arg.plan.calls;
        if (ranCall && !CallPlanHolds(*keep, base.words.Generation())) {
          value.SetText(EvalArgText(arg.source));
        } else if (!RunCalls(*keep, nullptr, &value)) {
          if (ranCall) {
            value.SetText(EvalArgText(arg.source));
          } else {
            planned = false;
            break;
          }
        }
        ranCall = true;
        // Handed on as a number when it is one, else as a raw literal: the
        // text reads back as itself either way.
        SetTag(lastTag, !TagIs(lastTag, 's') && (value.HoldsWholeOnly() || IsPlainNumberText(value.Text())) ? 'e' : 's');
        if (k + 1 == count) lastTag.copy(lastCalculatedTag, 2);
        continue;
      }
      if (!current || !RunExpressionPlan(arg.plan, value, nullptr)) {
        if (!ranCall) {
          planned = false;
          break;
        }
        // Read as the call syntax reads it (a bracket's text inside it).
        const std::string_view source = arg.source;
        value.SetText(EvalArgText(source[0] == '(' ? source.substr(1, source.size() - 2) : source));
      }
      // The value is handed to the call as a text and read back; a whole
      // number reads back as itself.
      if (!(TagIs(lastTag, 'e') && (value.HoldsWholeOnly() || IsSimpleIntegerText(value.Text()))))
        value.SetText(EvalArgText(ValueAsArgText(value.Text(), lastTag)));
      if (k + 1 == count) lastTag.copy(lastCalculatedTag, 2);
    }
  }
  // Past the nesting limit the call's own reading reports it.
  if (planned && (nestedRuns >= kMaxNestedRuns || StackNearlyFull())) planned = false;
  if (planned) {
    for (size_t k = 0; k < count; ++k) {
      const TCallTerm::Arg& arg = term.args[k];
      if (arg.calculated) continue;
      if (arg.whole) {
        values[k].SetWhole(arg.integer);
        SetTag(lastTag, "e");
        continue;
      }
      if (arg.plan.generation != base.words.Generation()) {
        // A call among the arguments changed the word table.
        values[k].SetText(EvalArgText(arg.source));
        continue;
      }
      const TExprPiece& only = arg.plan.pieces[0];
      if (arg.plan.pieces.size() == 1 && only.kind == TExprPiece::kVariable && BindLocals(arg.plan) &&
          only.node->kind == kWordVariable && !only.node->table) {
        // A variable: both forms of its value, as the plan would copy them.
        values[k].CopyValue(*only.node);
        SetTag(lastTag, only.node->typeTag);
        continue;
      }
      if (!RunExpressionPlan(arg.plan, values[k], nullptr)) {
        planned = false;
        break;
      }
    }
  }
  if (!planned) {
    size_t p = term.paren;
    text = CallUserFunction(term.word, plan.text, p);
    number = TextToExtended(text);
    return;
  }
  if (count > 0 && term.args.back().calculated) SetTag(lastTag, lastCalculatedTag);
  // A body made into a frame of whole numbers runs there: それ is kept
  // around a call term, so only the value comes back.
  if (int64_t value; !term.pattern.empty() && RunFrameCall(node, values, value, term.frame)) {
    base.bareArguments = false;
    numberOnly = true;
    if (whole)
      *whole = value;
    else
      number = static_cast<long double>(value);
    return;
  }
  // The call runs with それ kept (both forms) and bare arguments, as any
  // call used as a term does.
  struct Start {
    const THashNode* node;
    TCallArguments* values;
    bool hasPattern;
  } start{&node, &values, !term.pattern.empty()};
  CallKeepingSore(
      [&] {
        RunNestedCore(
            [](TfrmPino& frm, const void* context) {
              const Start& s = *static_cast<const Start*>(context);
              if (s.hasPattern) {
                frm.base.omittedArgument = false;
                frm.callArguments.swap(*s.values);
              }
              frm.EnterUserWord(*s.node);
              // The body's statements match their arguments as any statement does.
              frm.base.bareArguments = false;
            },
            &start);
      },
      [&](THashNode& sore) { ReadCallValue(sore, text, number, numberOnly, whole); });
}

// A built-in command called as a term, F(a,b), as the term reader calls
// it: its arguments pushed as the call syntax pushes them (a plain word as
// written, for the command to read as it reads any argument; an
// expression's value worked out first and pushed as a number or a raw
// literal), then the command called with それ kept around it. When an
// expression must be read, or the word is no longer that command, the term
// is read and called the usual way.
void TfrmPino::RunCommandTerm(const TCallPlan& plan, const TCallTerm& term, std::string& text, long double& number,
                              bool& numberOnly, int64_t* whole) {
  const THashNode& node = *term.node;
  const int before = base.args.Count();
  bool planned = node.kind == kWordCommand && SameText(node.pattern, term.pattern) &&
                 before + static_cast<int>(term.args.size()) <= 5000;
  // The command reads its texts with what it learnt of them the last time
  // (the hints are found by their places above the texts already on the
  // stack), until the stack is changed otherwise.
  TCommandPlan* const known = term.known.get();
  if (planned) {
    for (size_t k = 0; k < term.args.size(); ++k) {
      const TCallTerm::Arg& arg = term.args[k];
      if (!arg.calculated) {
        base.args.Push(arg.text);
        continue;
      }
      std::string value;
      if (int64_t whole; !arg.plan.wholeSteps.empty() && RunWholePlan(arg.plan, nullptr, whole)) {
        FormatIntegerTo(value, whole);
        SetTag(lastTag, 'e');  // as working it out the usual way leaves it
      } else if (!RunExpressionPlan(arg.plan, value)) {
        // Nothing has run: what was pushed is taken back.
        while (base.args.Count() > before) base.args.Drop();
        planned = false;
        break;
      }
      std::string pushed = ValueAsArgText(value, lastTag);
      if (known) {
        // Matching these texts in pattern order would only take off a
        // particle a value ends in: taken off here.
        const std::string& particle = PatternItemsOf(node)[k];
        if (!particle.empty() && EndsInParticle(pushed, particle)) pushed.resize(pushed.size() - particle.size());
      }
      base.args.Push(std::move(pushed));
    }
  }
  if (!planned) {
    size_t p = term.paren;
    text = CallUserFunction(term.word, plan.text, p);
    number = TextToExtended(text);
    return;
  }
  CallKeepingSore(
      [&] {
        if (!known) {
          CallBuiltinCommand(term.node);
          return;
        }
        // The texts in pattern order, none ending in its item's particle:
        // matching would leave them as they are.
        base.omittedArgument = false;
        const ArgPlanInUse reading(*this, known, static_cast<size_t>(before));
        RunCommandHandler(term.node);
      },
      [&](THashNode& sore) { ReadCallValue(sore, text, number, numberOnly, whole); });
}

namespace {


}  // namespace

// Two terms, at least one a call, joined by an operator that works on the
// numbers alone (S+F(I), F(N-1)+F(N-2)): only each side's number is taken,
// and the first side's text only where a failure's message shows it. The
// steps and checks are those of the general reading below.
// A call plan holds while the word table is as it was read (generation),
// its local words are bound and its variables are still variables.
bool TfrmPino::CallPlanHolds(const TCallPlan& plan, uint64_t generation) {
  if (base.words.Generation() != generation || !BindLocals(plan.body)) return false;
  for (const uint32_t k : plan.variables)
    if (plan.body.pieces[k].node->kind != kWordVariable) return false;
  return true;
}

// A call that changed the word table: the text is read on from after the
// first term, the call's value standing for it.
void TfrmPino::ReadOnAfterCall(const TCallPlan& plan, std::string& value, std::string* textOut, THashNode* target) {
  std::string rest = ContinueArgText(plan.text, plan.ends[0], value);
  if (target)
    target->SetText(std::move(rest));
  else
    *textOut = std::move(rest);
}

namespace {

// A side of a two-term calculation that is not a call (a variable, a
// number, a literal): true with its whole number when it is one, else its
// number as the calculator reads it.
[[gnu::always_inline]] inline bool SideNumber(const TExprPiece& side, int64_t& whole, long double& number) {
  if (side.kind == TExprPiece::kVariable) {
    const THashNode& node = *side.node;
    if (!node.table && node.WholeWithDigits(whole)) return true;
    number = node.Number();
    return false;
  }
  number = side.number;
  whole = side.integer;
  return side.whole && !side.tmpl;
}

}  // namespace

bool TfrmPino::RunCallsOnNumbers(const TCallPlan& plan, std::string* textOut, THashNode* target) {
  const uint64_t generation = base.words.Generation();
  const TExprPiece& first = plan.body.pieces[0];
  const TExprPiece& second = plan.body.pieces[2];
  // The first side: its number, and for a failure's message its text as
  // it was then (a call after it may change a variable).
  std::string headText;
  const std::string* headRef = &headText;
  long double left = 0;
  bool headComputed = false;
  // Both sides as whole numbers, where they are: the operator then works on
  // integers, as a plan of whole numbers does.
  int64_t leftWhole = 0, rightWhole = 0;
  bool leftIsWhole = false, rightIsWhole = false;
  if (first.kind == TExprPiece::kCall) {
    RunCallTerm(plan, *first.call, headText, left, headComputed, &leftWhole);
    leftIsWhole = headComputed;
    if (!CallPlanHolds(plan, generation)) {
      std::string value = headComputed ? FormatExtended(static_cast<long double>(leftWhole)) : std::move(headText);
      ReadOnAfterCall(plan, value, textOut, target);
      return true;
    }
  } else if (first.kind == TExprPiece::kVariable) {
    const THashNode& node = *first.node;
    leftIsWhole = SideNumber(first, leftWhole, left);
    if (node.table)
      headText = node.GetValue();
    else if (node.HoldsWholeOnly())
      headComputed = true;
    else
      headText = node.Text();
    SetTag(lastTag, node.typeTag);
  } else {
    leftIsWhole = SideNumber(first, leftWhole, left);
    headRef = &first.text;
    SetTag(lastTag, PieceTag(first));
  }
  char headTag[3] = {};
  lastTag.copy(headTag, 2);
  try {
    // What reading the operators begins with.
    if (StackNearlyFull())
      throw EPino(FormatErrorMsg(base, "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
    long double right = 0;
    if (second.kind == TExprPiece::kCall) {
      std::string value;
      RunCallTerm(plan, *second.call, value, right, rightIsWhole, &rightWhole);
    } else {
      rightIsWhole = SideNumber(second, rightWhole, right);
      SetTag(lastTag, PieceTag(second));
    }
    if (int64_t whole; target && leftIsWhole && rightIsWhole &&
                       CombineWholes(plan.body.pieces[1].op, leftWhole, rightWhole, whole)) {
      SetTag(lastTag, "e");
      target->SetWhole(whole);
      return true;
    }
    if (leftIsWhole) left = static_cast<long double>(leftWhole);
    if (rightIsWhole) right = static_cast<long double>(rightWhole);
    long double result;
    if (!CombineNumbers(plan.body.pieces[1].op, left, right, result)) CalcFail("計算結果が不正");
    SetTag(lastTag, "e");
    if (target)
      target->SetNumber(result);
    else
      *textOut = FormatExtended(result);
    return true;
  } catch (const std::exception& e) {
    if (headComputed) headText = FormatExtended(leftIsWhole ? static_cast<long double>(leftWhole) : left);
    else if (headRef != &headText) headText = *headRef;
    FailCallPlan(plan, e, headText, headTag);
  }
}

bool TfrmPino::RunCallPlan(const TExprPlan& outer, std::string* textOut, THashNode* target) {
  // Kept while it runs: the calls may plan other texts in its place.
  const std::shared_ptr<const TCallPlan> keep = outer.calls;
  return RunCalls(*keep, textOut, target);
}

bool TfrmPino::RunCalls(const TCallPlan& plan, std::string* textOut, THashNode* target) {
  if (!plan.grouped) return RunCallsInText(plan, textOut, target);
  // A failure inside the bracket is the calculator's, with the bracket's text.
  try {
    if (!RunCallsInText(plan, textOut, target)) return false;
  } catch (const EPino& e) {
    if (std::string_view(e.what()).find("計算式に誤りがあります。") != std::string_view::npos) throw;
    throw EPino(FormatErrorMsg(base, "計算式に誤りがあります。%s%s", std::string(e.what()), plan.text));
  }
  // A bracket's value: a number written as the calculator writes it, any
  // other value a text.
  if (!TagIs(lastTag, 'e')) {
    SetTag(lastTag, 's');
    return true;
  }
  if (target && target->HoldsWholeOnly()) return true;
  const long double number = target ? target->Number() : TextToExtended(*textOut);
  if (!std::isfinite(number))
    throw EPino(FormatErrorMsg(base, "計算式に誤りがあります。%s%s", std::string("計算結果が不正"), plan.text));
  if (target)
    target->SetNumber(number);
  else
    FormatExtendedTo(*textOut, number);
  return true;
}

bool TfrmPino::RunCallsInText(const TCallPlan& plan, std::string* textOut, THashNode* target) {
  const uint64_t generation = base.words.Generation();
  const std::vector<TExprPiece>& pieces = plan.body.pieces;
  // The plan holds while the word table is as it was read: checked before
  // anything runs and after each call.
  auto holds = [&]() { return CallPlanHolds(plan, generation); };
  if (plan.generation != generation || StackNearlyFull() || !holds()) return false;
  if (pieces.size() == 1) {
    // A lone call: its value is the text's.
    std::string value;
    long double number = 0;
    bool numberOnly = false;
    int64_t whole = 0;
    RunCallTerm(plan, *pieces[0].call, value, number, numberOnly, &whole);
    if (!target)
      *textOut = numberOnly ? FormatExtended(static_cast<long double>(whole)) : std::move(value);
    else if (numberOnly)
      target->SetWhole(whole);
    else
      target->SetText(std::move(value));
    return true;
  }
  if (pieces.size() == 3 && NumbersOnlyOperator(pieces[1].op)) return RunCallsOnNumbers(plan, textOut, target);
  const std::string_view text(plan.text);
  bool numbersOnly = true;
  for (size_t i = 1; i < pieces.size() && numbersOnly; i += 2) numbersOnly = NumbersOnlyOperator(pieces[i].op);
  if (numbersOnly) {
    // Every operator works on the numbers alone (S+P+F(T), F(A)*2-G(B)):
    // each term gives only its number, taken as it is read, and the first
    // term's text is kept for a failure's message only. The steps and
    // checks are those of the general reading below.
    // Each number is also kept as a whole number where it is one (`w`,
    // `isWhole`): whole numbers are combined as integers while the result
    // stays one, which gives what the extended numbers give.
    auto number = [&](const TExprPiece& p, bool& computed, std::string& value, int64_t& w,
                      bool& isWhole) -> long double {
      if (p.kind == TExprPiece::kCall) {
        long double n = 0;
        value.clear();
        RunCallTerm(plan, *p.call, value, n, computed, &w);
        // A whole number only: its number is left to be made here.
        isWhole = computed;
        return computed ? static_cast<long double>(w) : n;
      }
      SetTag(lastTag, PieceTag(p));
      computed = false;
      if (p.kind != TExprPiece::kVariable) {
        isWhole = p.whole && !p.tmpl;
        w = p.integer;
        return p.number;
      }
      const THashNode& node = *p.node;
      isWhole = !node.table && node.WholeWithDigits(w);
      return isWhole ? static_cast<long double>(w) : node.Number();
    };
    // The first term, and its text as a failure shows it (as it was then:
    // a call after it may change a variable).
    const TExprPiece& first = pieces[0];
    std::string headText;
    const std::string* headRef = &headText;
    bool headComputed = false;
    long double numbers[kMaxPlanDepth + 1];
    int64_t wholes[kMaxPlanDepth + 1];
    bool isWhole[kMaxPlanDepth + 1];
    numbers[0] = number(first, headComputed, headText, wholes[0], isWhole[0]);
    if (first.kind == TExprPiece::kCall) {
      if (!holds()) {
        std::string value = headComputed ? FormatExtended(numbers[0]) : std::move(headText);
        ReadOnAfterCall(plan, value, textOut, target);
        return true;
      }
    } else if (first.kind == TExprPiece::kVariable) {
      const THashNode& node = *first.node;
      if (node.table)
        headText = node.GetValue();
      else if (node.HoldsWholeOnly())
        headComputed = true;
      else
        headText = node.Text();
    } else {
      headRef = &first.text;
    }
    const long double headNumber = numbers[0];
    char headTag[3] = {};
    lastTag.copy(headTag, 2);
    CalcOp pending[kMaxPlanDepth];
    size_t depth = 0;
    auto combine = [&](size_t at) {
      if (int64_t whole; isWhole[at] && isWhole[at + 1] && CombineWholes(pending[at], wholes[at], wholes[at + 1], whole)) {
        wholes[at] = whole;
        numbers[at] = static_cast<long double>(whole);
        return;
      }
      isWhole[at] = false;
      long double result;
      if (!CombineNumbers(pending[at], numbers[at], numbers[at + 1], result) || !std::isfinite(result))
        CalcFail("計算結果が不正");
      numbers[at] = result;
    };
    auto finishNumber = [&](long double result) {
      if (!std::isfinite(result)) CalcFail("計算結果が不正");
      SetTag(lastTag, "e");
      if (target)
        target->SetNumber(result);
      else
        *textOut = FormatExtended(result);
    };
    try {
      if (StackNearlyFull())
        throw EPino(FormatErrorMsg(base, "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
      std::string scratch;
      for (size_t i = 1; i < pieces.size(); i += 2) {
        const CalcOp op = pieces[i].op;
        while (depth > 0 && OperatorLevel(pending[depth - 1]) >= OperatorLevel(op)) {
          --depth;
          combine(depth);
        }
        pending[depth++] = op;
        const TExprPiece& p = pieces[i + 1];
        bool computed = false;
        numbers[depth] = number(p, computed, scratch, wholes[depth], isWhole[depth]);
        if (p.kind == TExprPiece::kCall && i + 2 < pieces.size() && !holds()) {
          // Read on from after the call with what is waiting: only their
          // numbers are read.
          auto asOperand = [](long double n) {
            Operand v;
            v.number = n;
            v.kind = kTokNumber;
            v.computed = true;
            return v;
          };
          std::vector<std::pair<Operand, CalcOp>> waiting;
          for (size_t k = 0; k < depth; ++k) waiting.emplace_back(asOperand(numbers[k]), pending[k]);
          Calculator calc(*this, text, plan.ends[i + 1]);
          finishNumber(calc.Resume(asOperand(numbers[depth]), waiting).number);
          return true;
        }
      }
      while (depth > 0) {
        --depth;
        combine(depth);
      }
      if (isWhole[0] && target) {
        // What SetNumber keeps for a whole number.
        SetTag(lastTag, "e");
        target->SetWhole(wholes[0]);
        return true;
      }
      finishNumber(numbers[0]);
      return true;
    } catch (const std::exception& e) {
      if (headComputed) headText = FormatExtended(headNumber);
      else if (headRef != &headText) headText = *headRef;
      FailCallPlan(plan, e, headText, headTag);
    }
  }
  // A term's value as the calculator takes it. A variable's text is
  // copied: a call after it may change it.
  auto termValue = [&](const TExprPiece& p, Operand& out) {
    if (p.kind != TExprPiece::kCall) {
      PieceOperand(p, out);
      if (out.ref && p.kind == TExprPiece::kVariable) {
        out.text = *out.ref;
        out.ref = nullptr;
      }
      SetTag(lastTag, PieceTag(p));
      return;
    }
    bool numberOnly = false;
    out.text.clear();
    RunCallTerm(plan, *p.call, out.text, out.number, numberOnly);
    out.ref = nullptr;
    out.kind = TagIs(lastTag, 'e') ? kTokNumber : kTokText;
    out.computed = numberOnly;
  };

  // Only as many operands as the text has are made: a call term's text is
  // short, and the operands are made and torn down on every call.
  alignas(Operand) unsigned char stackRoom[sizeof(Operand) * (kMaxPlanDepth + 1)];
  struct OperandStack {
    Operand* at;
    size_t count;
    ~OperandStack() {
      for (size_t k = 0; k < count; ++k) at[k].~Operand();
    }
  } made{reinterpret_cast<Operand*>(stackRoom), 0};
  const size_t operands = std::min<size_t>((pieces.size() + 1) / 2, kMaxPlanDepth + 1);
  for (; made.count < operands; ++made.count) new (made.at + made.count) Operand();
  Operand* const stack = made.at;
  Operand& head = stack[0];
  termValue(pieces[0], head);
  if (pieces[0].kind == TExprPiece::kCall && !holds()) {
    std::string value = TextOf(head);
    ReadOnAfterCall(plan, value, textOut, target);
    return true;
  }
  // The first term as a failure's message shows it: its text is held
  // aside for it (the operand refers to it), a number kept as it is.
  char headTag[3] = {};
  lastTag.copy(headTag, 2);
  std::string headText;
  const std::string* headRef = head.ref;
  const bool headComputed = head.computed;
  const long double headNumber = head.number;
  if (!head.ref && !head.computed) {
    headText = std::move(head.text);
    head.ref = headRef = &headText;
  }
  CalcOp pending[kMaxPlanDepth];  // levels rise from the bottom: at most one per level
  size_t depth = 0;
  auto finish = [&](Operand& v) {
    if (v.kind == kTokText) {
      SetTag(lastTag, "s");
      if (target)
        target->SetText(TextOf(v));
      else
        *textOut = TextOf(v);
      return;
    }
    if (!std::isfinite(v.number)) CalcFail("計算結果が不正");
    SetTag(lastTag, "e");
    // Into a word the number stays a number (written the same way when
    // it is read as text).
    if (target)
      target->SetNumber(v.number);
    else
      *textOut = FormatExtended(v.number);
  };
  try {
    // What reading the operators begins with.
    if (StackNearlyFull())
      throw EPino(FormatErrorMsg(base, "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
    for (size_t i = 1; i < pieces.size(); i += 2) {
      const CalcOp op = pieces[i].op;
      while (depth > 0 && OperatorLevel(pending[depth - 1]) >= OperatorLevel(op)) {
        --depth;
        stack[depth] = Combine(pending[depth], stack[depth], stack[depth + 1]);
      }
      pending[depth++] = op;
      const TExprPiece& p = pieces[i + 1];
      termValue(p, stack[depth]);
      if (p.kind == TExprPiece::kCall && i + 2 < pieces.size() && !holds()) {
        // Read on from after the call with what is waiting.
        std::vector<std::pair<Operand, CalcOp>> waiting;
        for (size_t k = 0; k < depth; ++k) waiting.emplace_back(std::move(stack[k]), pending[k]);
        Calculator calc(*this, text, plan.ends[i + 1]);
        Operand v = calc.Resume(std::move(stack[depth]), waiting);
        finish(v);
        return true;
      }
    }
    while (depth > 0) {
      --depth;
      stack[depth] = Combine(pending[depth], stack[depth], stack[depth + 1]);
    }
    finish(stack[0]);
    return true;
  } catch (const std::exception& e) {
    if (headComputed) headText = FormatExtended(headNumber);
    else if (headRef != &headText) headText = *headRef;
    FailCallPlan(plan, e, headText, headTag);
  }
}

PHashNode TfrmPino::FindTermWord(std::string_view name) {
  if (name.empty()) return nullptr;
  if (PHashNode node = base.words.Find(name, false)) return node;
  return base.words.Find(name, true);
}

std::string TfrmPino::EvalTerm(std::string_view text, size_t& pos) {
  DepthGuard guard(base);
  SkipBlanks(text, pos);
  const char c = CharAt(text, pos);

  if (IsLiteralStart(text, pos)) {
    std::string literal = GuardedReadQuoted(base, text, pos);
    std::string value = ReadStringLiteral(literal);
    lastTag = "s";
    return value;
  }
  if (c == '-') {
    ++pos;
    // The negation of a negative number is positive, not a text "--3".
    return NegatedText(EvalTerm(text, pos), lastTag);
  }
  if (c == '$' || IsDigit(c)) {
    std::string value = ReadNumberTerm(text, pos);
    lastTag = "e";
    return value;
  }
  if (c == '(') {
    std::string inner = GuardedReadParenthesized(base, text, pos);
    return Calculate(inner);
  }

  // A word.
  const size_t start = pos;
  std::string word = ReadScriptWord(text, pos);
  if (word.empty()) {
    lastTag = "s";
    return {};
  }
  PHashNode node = FindTermWord(word);
  if (node && CharAt(text, pos) == '(' &&
      (node->kind == kWordCommand || node->kind == kWordLabel || node->kind == kWordDllFunction)) {
    return CallUserFunction(word, text, pos);
  }
  if (EndsWithChar(word, "の")) {
    if (PHashNode owner = FindTermWord(std::string_view(word).substr(0, word.size() - 2)))
      return GetHashElement(owner, text, pos);
  }
  if (!node) {
    // A word that names nothing is its own text: the whole run up to the
    // word end, not only its first piece.
    pos = start;
    std::string whole = ReadWord(text, pos);
    lastTag = "s";
    return whole;
  }

  THashNode& sore = Sore();
  switch (node->kind) {
    case kWordCommand: {
      std::string savedValue = sore.GetValue();
      std::string savedTag = sore.typeTag;
      CallBuiltinCommand(node);
      std::string value = sore.GetValue();
      lastTag = sore.typeTag;
      sore.SetValue(std::move(savedValue));
      sore.typeTag = std::move(savedTag);
      return value;
    }
    case kWordLabel: {
      std::string savedValue = sore.GetValue();
      std::string savedTag = sore.typeTag;
      sore.SetValue("");
      sore.typeTag.clear();
      auto restore = [&] {
        sore.SetValue(savedValue);
        sore.typeTag = savedTag;
      };
      try {
        RunNested(node->pos);
      } catch (...) {
        restore();
        throw;
      }
      std::string value = sore.GetValue();
      lastTag = sore.typeTag;
      restore();
      return value;
    }
    case kWordVariable:
      if (CharAt(text, pos) == '#') return GetTableElement(*node, text, pos);
      lastTag = node->typeTag;
      return node->GetValue();
    case kWordPart: {
      if (!windows) throw EPino(FormatErrorMsg(base, "部品\"%s\"は、作成されていません。", node->name));
      std::string tag = "s";
      std::string value = windows->PartValue(node->name, tag);
      lastTag = tag;
      return value;
    }
    case kWordDllFunction:
      CallDllFunction(node);
      lastTag = sore.typeTag;
      return sore.GetValue();
    case kWordDictionary: {
      std::string value = HashAsText(*node);
      lastTag = "s";
      return value;
    }
    default:
      lastTag = "s";
      return word;
  }
}

// An index after "#": a bracketed expression, or one term. A word index is
// the word alone (X#I#0 reads I, not I's own element I#0). Not an integer:
// -1.
long long TfrmPino::ReadTableIndex(std::string_view text, size_t& pos) {
  std::string v;
  SkipBlanks(text, pos);
  const char c = CharAt(text, pos);
  if (c == '(') {
    v = Calculate(GuardedReadParenthesized(base, text, pos));
  } else if (c == '$' || c == '-' || IsDigit(c) || IsLiteralStart(text, pos)) {
    v = EvalTerm(text, pos);
  } else {
    v = EvalArgText(ReadScriptWord(text, pos));
  }
  long long index;
  return ReadDecimalInt(v, index) ? index : -1;
}

// X#i and X#i#j: a row of the variable's table view, or the cell in column i
// of row j. pos is at the first "#".
std::string TfrmPino::GetTableElement(THashNode& node, std::string_view text, size_t& pos) {
  ++pos;  // "#"
  const long long first = ReadTableIndex(text, pos);
  size_t look = pos;
  SkipBlanks(text, look);
  std::string value;
  if (CharAt(text, look) == '#') {
    pos = look + 1;
    const long long second = ReadTableIndex(text, pos);
    if (first >= 0 && second >= 0) value = node.GetTableCell(static_cast<int>(first), static_cast<int>(second));
  } else if (first >= 0) {
    value = node.GetTableRow(static_cast<int>(first));
  }
  ValueTypeTag(value);
  return value;
}

// A key after AのB: a bracketed text as written, a literal expanded, else a
// word evaluated.
std::string TfrmPino::ReadEvaluatedKey(std::string_view text, size_t& pos) {
  SkipBlanks(text, pos);
  if (CharAt(text, pos) == '(') return GuardedReadParenthesized(base, text, pos);
  if (IsLiteralStart(text, pos)) return ReadStringLiteral(GuardedReadQuoted(base, text, pos));
  return EvalArgText(ReadScriptWord(text, pos));
}

// AのB with the word A found; pos is just after "の".
std::string TfrmPino::GetHashElement(PHashNode owner, std::string_view text, size_t& pos) {
  std::string key;
  bool keyRead = false;
  for (;;) {
    switch (owner->kind) {
      case kWordVariable: {
        if (!keyRead) {
          key = ReadEvaluatedKey(text, pos);
          keyRead = true;
        }
        // The value may name another word. It is looked up as a name, never
        // run as program text.
        std::string raw = owner->GetValue();
        PHashNode target = base.words.Find(raw, false);
        if (!target || target->kind == kWordVariable) {
          lastTag = "s";
          return LookupNameValueLine(raw, key);
        }
        owner = target;
        continue;
      }
      case kWordPart: {
        // The property is a name: not evaluated, only literals expanded.
        std::string property;
        if (!keyRead) {
          SkipBlanks(text, pos);
          if (CharAt(text, pos) == '(') property = GuardedReadParenthesized(base, text, pos);
          else if (IsLiteralStart(text, pos)) property = ReadStringLiteral(GuardedReadQuoted(base, text, pos));
          else property = ReadScriptWord(text, pos);
        } else {
          property = key;
        }
        if (!windows) throw EPino(FormatErrorMsg(base, "部品\"%s\"は、作成されていません。", owner->name));
        std::string tag = "s";
        std::string value = windows->ReadPartProperty(owner->name, property, tag);
        lastTag = tag;
        return value;
      }
      case kWordDictionary: {
        if (!keyRead) {
          key = ReadEvaluatedKey(text, pos);
          keyRead = true;
        }
        if (!owner->dict) {
          throw EPino(FormatErrorMsg(
              base, "作成されていないハッシュ\"%s\"が、見つかりました。メモリが足りないか、バグの可能性があります。",
              owner->name));
        }
        const TDictionary::Entry* entry = owner->dict->Find(key);
        if (!entry) {
          lastTag = "s";
          return {};
        }
        lastTag = entry->Tag();
        return entry->GetValue();
      }
      default:
        throw EPino(FormatErrorMsg(base, "部品\"%s\"から、直接値を得ることは出来ません。", owner->name));
    }
  }
}

std::string TfrmPino::ReadStringLiteral(std::string_view text) {
  DepthGuard guard(base);
  const TConvToHalf& conv = ConvToHalf();
  std::string out;
  size_t pos = 0;
  while (pos < text.size() && text[pos] != '\0') {
    const char c = text[pos];
    if (IsBlank(c)) {
      ++pos;
      continue;
    }
    if (c == '&' && CharAt(text, pos + 1) != '&') {
      ++pos;
      continue;
    }
    if (c == '`') {
      // Raw: taken as written; `` is one backquote; no end means the end of
      // the text.
      ++pos;
      while (pos < text.size()) {
        if (text[pos] == '`') {
          if (CharAt(text, pos + 1) == '`') {
            out += '`';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        const size_t len = CharLen(text, pos);
        out.append(text.substr(pos, len));
        pos += len;
      }
      continue;
    }
    const bool quoted = c == '"';
    if (quoted || IsHereTextStart(text, pos)) {
      std::string_view delimiter = "\"";
      if (quoted) {
        ++pos;
      } else {
        delimiter = CharAtPos(text, pos + 2);
        pos += 2 + delimiter.size();
      }
      std::string expr;
      bool inExpr = false;
      bool closed = false;
      while (pos < text.size()) {
        std::string_view ch = CharAtPos(text, pos);
        if (quoted ? ch == "\"" : (!inExpr && ch == delimiter)) {
          pos += ch.size();
          closed = true;
          break;
        }
        std::string& target = inExpr ? expr : out;
        if (ch == "\\" || ch == "￥") {
          pos += ch.size();
          if (pos >= text.size()) break;
          std::string_view e = CharAtPos(text, pos);
          pos += e.size();
          if (e == "n" || e == "ｎ") target += "\r\n";
          else if (e == "t" || e == "ｔ") target += '\t';
          else target.append(e);
          continue;
        }
        pos += ch.size();
        if (!inExpr && (ch == "{" || ch == "｛")) {
          inExpr = true;
          expr.clear();
        } else if (inExpr && (ch == "}" || ch == "｝")) {
          inExpr = false;
          out += EvalArgText(ConvTextToHalf(conv, expr));
        } else if (!inExpr && quoted && (ch == "}" || ch == "｝")) {
          // A stray closing brace of a quoted literal inserts nothing.
        } else {
          target.append(ch);
        }
      }
      if (!closed) throw EPino(FormatErrorMsg(base, "文字列\"%s\"の最後に」がありません。", out));
      continue;
    }
    // Anything else is a term.
    const size_t before = pos;
    out += EvalTerm(text, pos);
    if (pos == before) pos += CharLen(text, pos);
  }
  lastTag = "s";
  return out;
}

bool TfrmPino::ResolvePossessive(std::string_view text, std::string& value) {
  std::string current(text);
  // A chain of variables naming each other ends somewhere or loops; a loop
  // resolves nothing.
  for (int hops = 0; hops < 64; ++hops) {
    size_t pos = 0;
    SkipBlanks(current, pos);
    std::string word = ReadScriptWord(current, pos);
    if (EndsWithChar(word, "の")) {
      PHashNode node = FindTermWord(std::string_view(word).substr(0, word.size() - 2));
      if (!node) return false;
      if (node->kind == kWordVariable) {
        PHashNode target = base.words.Find(node->GetValue(), false);
        if (!target || target == node) return false;
        SkipBlanks(current, pos);
        current = target->name + "の," + current.substr(pos);
        continue;
      }
      if (node->kind == kWordPart || node->kind == kWordDictionary) {
        size_t p = 0;
        value = EvalTerm(current, p);
        return true;
      }
      return false;
    }
    if (FindTermWord(TrimBlanks(current))) {
      value = EvalArgText(current);
      return true;
    }
    return false;
  }
  return false;
}

std::string TfrmPino::PossessiveOrText(const std::string& word) {
  size_t pos = 0;
  SkipBlanks(word, pos);
  const std::string first = ReadScriptWord(word, pos);
  if (!EndsWithChar(first, "の") || !FindTermWord(std::string_view(first).substr(0, first.size() - 2))) return word;
  pos = 0;
  return EvalTerm(word, pos);
}

void TfrmPino::ReadArgumentText(TRunControl& record, ProgPos& pc) {
  record.fileNumber = base.runControl.FileNumber(base.fileName);
  if (runCache.enabled) {
    if (const TBlockRead* read = runCache.blocks.Find(pc)) {
      record.first = ProgPos(pc.text, read->firstOffset);
      record.blockText = read->blockText;
      pc.offset = read->end;
      record.second = pc;
      if (read->marks) {
        runCache.lineMarks += read->marks;
        base.currentLine = read->line;
      }
      return;
    }
  }
  const size_t startOffset = pc.offset;
  const uint64_t marks = runCache.lineMarks;
  const std::string_view text = pc.View();
  size_t& pos = pc.offset;
  SkipBlanks(text, pos);
  if (CharAt(text, pos) == '\r' || CharAt(text, pos) == '\n') {
    ReadLineMark(text, pos);
    SkipBlanks(text, pos);
  }
  std::string body;
  if (CharAt(text, pos) == '(') {
    record.first = ProgPos(pc.text, pos + 1);
    body = GuardedReadParenthesized(base, text, pos);
  } else {
    record.first = pc;
    body = ReadStatementText(text, pos);
  }
  record.blockText = MakeProgText(std::move(body));
  record.second = pc;
  if (runCache.enabled && pc.text) {
    TBlockRead& read = runCache.blocks.Put(pc.text, startOffset);
    read.firstOffset = record.first.offset;
    read.end = pc.offset;
    read.blockText = record.blockText;
    read.marks = runCache.lineMarks - marks;
    read.line = base.currentLine;
  }
}

std::string TfrmPino::ReadStatementText(std::string_view text, size_t& pos) {
  std::string out;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ';' || c == '\r' || c == '\n' || c == '\0') break;
    if (IsLeadByte(static_cast<unsigned char>(c))) {
      const size_t len = CharLen(text, pos);
      out.append(text.substr(pos, len));
      pos += len;
    } else if (c == '(') {
      const size_t start = pos;
      GuardedReadParenthesized(base, text, pos);
      out.append(text.substr(start, pos - start));
    } else if (IsLiteralStart(text, pos)) {
      const size_t start = pos;
      GuardedReadQuoted(base, text, pos);
      out.append(text.substr(start, pos - start));
    } else if (c == '&') {
      out += '&';
      ++pos;
      size_t look = pos;
      while (look < text.size() && (text[look] == ' ' || text[look] == '\t')) ++look;
      if (CharAt(text, look) == '\r' || CharAt(text, look) == '\n') {
        pos = look;
        ReadLineMark(text, pos);
        SkipBlanks(text, pos);
      }
    } else {
      out += c;
      ++pos;
    }
  }
  return out;
}

void TfrmPino::ReadConcatArgument(std::string_view text, size_t& pos, std::string& argText) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (CharAt(text, pos) != '&') {
    argText += ReadParticle(text, pos);
    return;
  }
  while (CharAt(text, pos) == '&') {
    ++pos;
    SkipBlanks(text, pos);
    if (CharAt(text, pos) == '\r' || CharAt(text, pos) == '\n') {
      ReadLineMark(text, pos);
      SkipBlanks(text, pos);
    }
    if (IsLiteralStart(text, pos)) {
      argText += "&" + QuoteRawLiteral(EvalTerm(text, pos));
      SkipBlanks(text, pos);
      if (CharAt(text, pos) != '&') argText += ReadParticle(text, pos);
    } else {
      argText += "&";
      // A bracketed term is kept whole, with the word after it.
      if (CharAt(text, pos) == '(') {
        const size_t start = pos;
        GuardedReadParenthesized(base, text, pos);
        argText.append(text.substr(start, pos - start));
      }
      const size_t wordAt = argText.size();
      argText += ReadScriptWord(text, pos);
      // A call term F(…) is kept whole with the word after it: the
      // argument's evaluation makes the call, once.
      if (argText.size() > wordAt && CharAt(text, pos) == '(') {
        const size_t start = pos;
        GuardedReadParenthesized(base, text, pos);
        argText.append(text.substr(start, pos - start));
        argText += ReadScriptWord(text, pos);
      }
      while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    }
  }
}

void TfrmPino::SetTypeTagFromValue(THashNode& node) {
  const std::string value = node.GetValue();
  if (value.empty()) return;
  node.typeTag = (value[0] == '$' || IsDigit(value[0])) ? "e" : "s";
}

std::string TfrmPino::HashAsText(const THashNode& node) {
  if (!node.dict) {
    throw EPino(FormatErrorMsg(
        base, "作成されていないハッシュ\"%s\"が、見つかりました。メモリが足りないか、バグの可能性があります。", node.name));
  }
  std::string text = node.dict->GetAsText();
  lastTag = "hs";
  return text;
}

}  // namespace pino
