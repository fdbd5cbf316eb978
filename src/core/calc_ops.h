// What the calculator's operators do on whole numbers, shared by the
// pre-read expressions and the frames of compiled user words: both must
// give exactly what the calculator gives.
#pragma once

#include <cstdint>

#include "core/run_cache.h"

namespace pino {

// The binding level of an operator, from the loosest: logic, comparison,
// additive, multiplicative. Every level is left-associative.
inline int OperatorLevel(CalcOp op) {
  switch (op) {
    case kOpAnd: case kOpOr: return 1;
    case kOpEq: case kOpNe: case kOpLt: case kOpGt: case kOpGe: case kOpLe: case kOpTextEq: case kOpNumberEq:
      return 2;
    case kOpAdd: case kOpSub: case kOpConcat: return 3;
    case kOpMul: case kOpDiv: case kOpMod: case kOpPow: return 4;
    default: return 0;
  }
}

// An operator whose result comes from the two numbers alone, whatever
// kinds of value its operands are.
inline bool NumbersOnlyOperator(CalcOp op) {
  switch (op) {
    case kOpAnd: case kOpOr: case kOpNumberEq:
    case kOpAdd: case kOpSub:
    case kOpMul: case kOpDiv: case kOpMod: case kOpPow:
      return true;
    default:
      return false;
  }
}

// Integers a pre-read expression works out exactly without floating point:
// every value below 10^15 in size (what a number prints whole in), so sums
// and differences stay exact as doubles would be.
inline constexpr int64_t kWholeLimit = 1000000000000000;  // 10^15

// a op b on whole numbers, as CombineNumbers gives it; false when the result
// is not a whole number below the limit (the floating-point path decides).
[[gnu::always_inline]] inline bool CombineWholes(CalcOp op, int64_t a, int64_t b, int64_t& result) {
  switch (op) {
    case kOpAnd: result = a > 0 && b > 0; return true;
    case kOpOr: result = a > 0 || b > 0; return true;
    case kOpEq: case kOpNumberEq: result = a == b; return true;
    case kOpNe: result = a != b; return true;
    case kOpLt: result = a < b; return true;
    case kOpGt: result = a > b; return true;
    case kOpGe: result = a >= b; return true;
    case kOpLe: result = a <= b; return true;
    case kOpAdd: result = a + b; break;
    case kOpSub: result = a - b; break;
    case kOpMul:
      // Both below 2^26 in size: the product is exact as a double too.
      if (a <= -(1 << 26) || a >= (1 << 26) || b <= -(1 << 26) || b >= (1 << 26)) return false;
      result = a * b;
      break;
    case kOpMod: result = b == 0 || b == -1 ? 0 : a % b; break;
    case kOpDiv:
      // Only an exact quotient is whole (a fraction is the floating-point
      // path's); by 0 the calculator gives 0.
      if (b != 0 && a % b != 0) return false;
      result = b == 0 ? 0 : a / b;
      break;
    default: return false;
  }
  return result > -kWholeLimit && result < kWholeLimit;
}

// The operators of two operands CombineWholes works out, for a list of
// cases in an evaluator's dispatch: X(op) for each.
#define PINO_WHOLE_BINARY_OPERATORS(X) \
  X(kOpAnd) X(kOpOr) X(kOpEq) X(kOpNe) X(kOpLt) X(kOpGt) X(kOpGe) X(kOpLe) X(kOpNumberEq) \
  X(kOpAdd) X(kOpSub) X(kOpMul) X(kOpDiv) X(kOpMod)

// An operator of one operand on a whole number, as the calculator works it
// out on its text (false: the result is not a whole number, or is "-0").
inline bool UnaryWhole(CalcOp op, int64_t& value) {
  if (op == kOpGroup) return true;
  if (op == kOpNegWord || op == kOpNegWordHead) return false;
  if (op == kOpNeg ? value <= 0 : value == 0) return false;
  value = -value;
  return true;
}

}  // namespace pino
