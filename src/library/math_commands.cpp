// Arithmetic and mathematics commands of the script: the calculator, the
// four arithmetic commands that update a variable, integer and rounding
// functions, trigonometry and logarithms, bit operations, random numbers and
// the plain assignment 入れる.
//
// Every floating result is checked: an operation without a number for an
// answer (0/0, a logarithm of a number that is not positive, the root of a
// negative number, an arcsine outside -1 … 1) and an overflow fail instead of
// printing "nan" or "inf".
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "library/commands.h"
#include "library/value_args.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

using namespace cmdargs;

constexpr Real kPi = std::numbers::pi_v<Real>;

Real Arg(TfrmPino& frm) { return frm.GetArgNum(); }

// A result is kept as a number: its text is written when something reads it.
void ResultNumber(TfrmPino& frm, Real v) { frm.SetResultNumber(Checked(v)); }
void ResultInteger(TfrmPino& frm, int64_t v) { frm.SetResult(FormatInteger(v), "e"); }
// The value only: それ keeps its tag.
void ValueNumber(TfrmPino& frm, Real v) {
  THashNode& sore = frm.Sore();
  const Real checked = Checked(v);
  sore.table.reset();
  sore.SetNumber(checked);
}

// --- the calculator and random numbers ----------------------------------------------

// 計算: the argument's text evaluated as an expression; any failure gives an
// empty number, and leaves no trace in the error log.
void CmdCalculate(TfrmPino& frm) {
  const std::string raw = frm.PopArgText();
  const std::string savedLog = ErrorLog().Text();
  std::string result;
  try {
    const std::string text = frm.EvalArgText(raw);
    if (!text.empty()) result = frm.Calculate(ConvTextToHalf(ConvToHalf(), text));
  } catch (const std::exception&) {
    ErrorLog().Set(savedLog);
    result.clear();
  }
  frm.SetResult(std::move(result), "e");
}

// 乱数: 0 … n − 1; a count that is no integer counts as 100.
void CmdRandom(TfrmPino& frm) {
  long long n = 100;
  if (!ReadDecimalInt(frm.GetArgStr(), n)) n = 100;
  if (n < 0) throw ETextError(ArgumentErrorText("乱数"));
  ResultInteger(frm, frm.base.Random().Below(static_cast<uint32_t>(n)));
}

void CmdRnd(TfrmPino& frm) { frm.SetResult(FormatNumber(frm.base.Random().Fraction()), "e"); }

// 乱数初期化: -1 seeds from the clock, any other number is the seed.
void CmdRandomize(TfrmPino& frm) {
  const int32_t n = CutToInt32(Arg(frm));
  if (n == -1) {
    frm.base.SeedRandom(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  } else {
    frm.base.SeedRandom(static_cast<uint32_t>(n));
  }
}

// --- integers and rounding -----------------------------------------------------------

void CmdInteger(TfrmPino& frm) { ResultInteger(frm, CutToInt64(Arg(frm))); }

// 切り捨て / 四捨五入: at a number of decimal places (negative: tens, hundreds …).
void CmdTruncateAt(TfrmPino& frm) {
  const int digits = CutToInt32(Arg(frm));
  const Real v = Checked(Arg(frm));
  ResultNumber(frm, TruncToDigits(digits, static_cast<double>(v)));
}

void CmdRoundAt(TfrmPino& frm) {
  const int digits = CutToInt32(Arg(frm));
  const Real v = Checked(Arg(frm));
  ResultNumber(frm, RoundToDigits(digits, static_cast<double>(v)));
}

void CmdAbs(TfrmPino& frm) { ResultNumber(frm, std::fabs(Arg(frm))); }
void CmdCeil(TfrmPino& frm) { ResultInteger(frm, CutToInt32(std::ceil(Arg(frm)))); }
void CmdFloor(TfrmPino& frm) { ResultInteger(frm, CutToInt32(std::floor(Arg(frm)))); }
void CmdInt(TfrmPino& frm) { ResultInteger(frm, CutToInt64(Arg(frm))); }
// Ties go to the even neighbour (2.5 gives 2) in the default rounding mode.
void CmdRound(TfrmPino& frm) { ResultInteger(frm, CutToInt64(std::nearbyint(Arg(frm)))); }

// FRAC: a rule on the text: what follows the first "." with "0" in front
// (no sign); a text without "." gives an empty text.
void CmdFrac(TfrmPino& frm) {
  const std::string text = ToHankaku(frm.GetArgStr());
  const size_t dot = text.find('.');  // "." is never a trail byte
  frm.SetResult(dot == std::string::npos ? std::string() : "0" + text.substr(dot), "e");
}

// --- powers, logarithms and trigonometry ----------------------------------------------

void CmdExp(TfrmPino& frm) { ResultNumber(frm, std::exp(Arg(frm))); }

Real PositiveArg(TfrmPino& frm) {
  const Real x = Arg(frm);
  if (!(x > 0)) InvalidOperation();
  return x;
}

void CmdLn(TfrmPino& frm) { ResultNumber(frm, std::log(PositiveArg(frm))); }
void CmdLog2(TfrmPino& frm) { ResultNumber(frm, std::log2(PositiveArg(frm))); }
void CmdLog10(TfrmPino& frm) { ResultNumber(frm, std::log10(PositiveArg(frm))); }

// LOG(a, b): the logarithm of b to the base a.
void CmdLog(TfrmPino& frm) {
  const Real b = PositiveArg(frm);
  const Real a = PositiveArg(frm);
  if (a == 1) InvalidOperation();
  ResultNumber(frm, std::log(b) / std::log(a));
}

// POWER(a, b). 0 to a negative power divides by zero.
void CmdPower(TfrmPino& frm) {
  const Real b = Arg(frm);
  const Real a = Arg(frm);
  if (a == 0 && b < 0) FloatDivideByZero();
  ResultNumber(frm, std::pow(a, b));
}

void CmdSqrt(TfrmPino& frm) {
  const Real x = Arg(frm);
  if (x < 0) InvalidOperation();
  ResultNumber(frm, std::sqrt(x));
}

void CmdSin(TfrmPino& frm) { ValueNumber(frm, std::sin(Arg(frm))); }
void CmdCos(TfrmPino& frm) { ValueNumber(frm, std::cos(Arg(frm))); }
void CmdTan(TfrmPino& frm) { ValueNumber(frm, std::tan(Arg(frm))); }
void CmdArcTan(TfrmPino& frm) { ValueNumber(frm, std::atan(Arg(frm))); }

Real UnitArg(TfrmPino& frm) {
  const Real x = Arg(frm);
  if (!(x >= -1 && x <= 1)) InvalidOperation();
  return x;
}

void CmdArcCos(TfrmPino& frm) { ValueNumber(frm, std::acos(UnitArg(frm))); }
void CmdArcSin(TfrmPino& frm) { ValueNumber(frm, std::asin(UnitArg(frm))); }

void CmdHypot(TfrmPino& frm) {
  const Real b = Arg(frm);
  const Real a = Arg(frm);
  ValueNumber(frm, std::hypot(a, b));
}

void CmdCycleToRad(TfrmPino& frm) { ValueNumber(frm, Arg(frm) * 2 * kPi); }
void CmdDegToRad(TfrmPino& frm) { ValueNumber(frm, Arg(frm) * kPi / 180); }
void CmdGradToRad(TfrmPino& frm) { ValueNumber(frm, Arg(frm) * kPi / 200); }
void CmdRadToCycle(TfrmPino& frm) { ValueNumber(frm, Arg(frm) / (2 * kPi)); }
void CmdRadToDeg(TfrmPino& frm) { ValueNumber(frm, Arg(frm) * 180 / kPi); }
void CmdRadToGrad(TfrmPino& frm) { ValueNumber(frm, Arg(frm) * 200 / kPi); }

// --- bit operations ----------------------------------------------------------------------

int32_t Int32Arg(TfrmPino& frm) { return CutToInt32(Arg(frm)); }

template <class Op>
void BitOperation(TfrmPino& frm, Op op) {
  const uint32_t b = static_cast<uint32_t>(Int32Arg(frm));
  const uint32_t a = static_cast<uint32_t>(Int32Arg(frm));
  ResultInteger(frm, static_cast<int32_t>(op(a, b)));
}

void CmdAnd(TfrmPino& frm) { BitOperation(frm, [](uint32_t a, uint32_t b) { return a & b; }); }
void CmdOr(TfrmPino& frm) { BitOperation(frm, [](uint32_t a, uint32_t b) { return a | b; }); }
void CmdXor(TfrmPino& frm) { BitOperation(frm, [](uint32_t a, uint32_t b) { return a ^ b; }); }

// MOD: the sign follows the dividend. The smallest integer divided by -1
// has no 32-bit quotient, and fails rather than trap.
void CmdMod(TfrmPino& frm) {
  const int32_t b = Int32Arg(frm);
  const int32_t a = Int32Arg(frm);
  if (b == 0) IntegerDivideByZero();
  if (a == INT32_MIN && b == -1) IntegerOverflow();
  ResultInteger(frm, a % b);
}

// Shifts by the count modulo 32; the pattern is read back as signed.
void CmdShiftRight(TfrmPino& frm) {
  const uint32_t count = static_cast<uint32_t>(Int32Arg(frm)) & 31u;
  const uint32_t v = static_cast<uint32_t>(Int32Arg(frm));
  ResultInteger(frm, static_cast<int32_t>(v >> count));
}

void CmdShiftLeft(TfrmPino& frm) {
  const uint32_t count = static_cast<uint32_t>(Int32Arg(frm)) & 31u;
  const uint32_t v = static_cast<uint32_t>(Int32Arg(frm));
  ResultInteger(frm, static_cast<int32_t>(v << count));
}

// HEX: upper-case hexadecimal of the 32-bit pattern, at least two digits.
void CmdHex(TfrmPino& frm) {
  uint32_t v = static_cast<uint32_t>(Int32Arg(frm));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[v & 15u]);
    v >>= 4;
  } while (v != 0);
  if (out.size() < 2) out.insert(out.begin(), '0');
  frm.SetResult(std::move(out), "e");
}

void CmdNot(TfrmPino& frm) { ResultInteger(frm, Int32Arg(frm) == 0 ? 1 : 0); }

// --- commands that update a variable -------------------------------------------------

[[noreturn]] void ReadOnly(const THashNode& node) {
  throw ETextError(FormatText("\"%s\"は、読取専用です。", {node.name}));
}

// Stores a value with its tag into the word a command argument named.
void WriteBack(TfrmPino& frm, const PHashNode& node, const std::string& value, const std::string& tag) {
  switch (node->kind) {
    case kWordVariable:
      if (node->reserved) ReadOnly(*node);
      node->SetValue(value);
      node->typeTag = tag;
      return;
    case kWordDictionary:
      node->dict.reset();
      node->kind = kWordVariable;
      node->SetValue(value);
      node->typeTag = tag;
      return;
    case kWordPart:
      frm.AssignPartValue(node, value);
      return;
    default:
      ReadOnly(*node);
  }
}

// The argument that names the variable: its word when it names one (its
// value is then used), else the evaluated text.
struct Target {
  PHashNode node;
  std::string value;
};

Target ReadTarget(TfrmPino& frm) {
  const std::string raw = frm.PopArgText();
  Target t;
  t.node = frm.base.words.Find(raw, false);
  t.value = t.node ? t.node->GetValue() : frm.EvalArgText(raw);
  return t;
}

// 足す: adds when the added value is a number, else joins the texts.
void CmdAdd(TfrmPino& frm) {
  const std::string operand = frm.GetArgStr();
  const std::string tag = frm.lastTag == "e" ? "e" : "s";
  const Target target = ReadTarget(frm);
  std::string result;
  if (tag == "e") {
    result = FormatNumber(Checked(TfrmPino::TextToNumber(target.value) + TfrmPino::TextToNumber(operand)));
  } else {
    result = target.value + operand;
  }
  frm.SetResult(result, tag);
  if (target.node) WriteBack(frm, target.node, result, tag);
}

template <class Op>
void ArithmeticInto(TfrmPino& frm, Op op) {
  const Real operand = Arg(frm);
  const Target target = ReadTarget(frm);
  const std::string result = FormatNumber(op(TfrmPino::TextToNumber(target.value), operand));
  frm.SetResult(result, "e");
  if (target.node) WriteBack(frm, target.node, result, "e");
}

void CmdSubtract(TfrmPino& frm) { ArithmeticInto(frm, [](Real a, Real b) { return Checked(a - b); }); }
void CmdMultiply(TfrmPino& frm) { ArithmeticInto(frm, [](Real a, Real b) { return Checked(a * b); }); }
void CmdDivide(TfrmPino& frm) {
  ArithmeticInto(frm, [](Real a, Real b) {
    if (b == 0) {
      if (a == 0 || std::isnan(a)) InvalidOperation();
      FloatDivideByZero();
    }
    return Checked(a / b);
  });
}

// 入れる: the target receives the value and tag of the source. A source that
// names no word is a value written in place (「abc」をAに入れる).
void CmdAssign(TfrmPino& frm) {
  const PHashNode target = frm.GetArgVar(true);
  const std::string raw = frm.PopArgText();
  std::string name = raw;
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
  std::string value, tag;
  if (PHashNode source = frm.base.words.Find(name, false)) {
    value = source->GetValue();
    tag = source->typeTag;
  } else {
    value = frm.EvalArgText(raw);
    tag = frm.lastTag;
  }
  WriteBack(frm, target, value, tag);
}

}  // namespace

void RegisterMathCommands(HandlerTable& table) {
  table.Set(11, CmdCalculate);
  table.Set(17, CmdRandom);
  table.Set(31, CmdInteger);
  table.Set(32, CmdTruncateAt);
  table.Set(33, CmdRoundAt);
  table.Set(52, CmdSin);
  table.Set(53, CmdCos);
  table.Set(54, CmdTan);
  table.Set(146, CmdAbs);
  table.Set(147, CmdCeil);
  table.Set(148, CmdExp);
  table.Set(149, CmdFloor);
  table.Set(150, CmdFrac);
  table.Set(151, CmdInt);
  table.Set(152, CmdLn);
  table.Set(153, CmdLog);
  table.Set(154, CmdPower);
  table.Set(155, CmdRound);
  table.Set(156, CmdSqrt);
  table.Set(157, CmdInt);  // TRUNC
  table.Set(158, CmdRnd);
  table.Set(159, CmdRandomize);
  table.Set(179, CmdLog2);
  table.Set(180, CmdLog10);
  table.Set(216, CmdArcTan);
  table.Set(217, CmdArcCos);
  table.Set(218, CmdArcSin);
  table.Set(219, CmdHypot);
  table.Set(220, CmdCycleToRad);
  table.Set(221, CmdDegToRad);
  table.Set(222, CmdGradToRad);
  table.Set(223, CmdRadToCycle);
  table.Set(224, CmdRadToDeg);
  table.Set(225, CmdRadToGrad);
  table.Set(280, CmdAdd);
  table.Set(281, CmdSubtract);
  table.Set(282, CmdMultiply);
  table.Set(283, CmdDivide);
  table.Set(340, CmdAnd);
  table.Set(341, CmdOr);
  table.Set(342, CmdXor);
  table.Set(343, CmdMod);
  table.Set(344, CmdShiftRight);
  table.Set(345, CmdShiftLeft);
  table.Set(346, CmdHex);
  table.Set(395, CmdNot);
  table.Set(397, CmdAssign);
}

}  // namespace pino
