// The one way the runtime writes a number as text: 15 significant digits,
// fixed notation for 1e-5 <= |x| < 1e15, otherwise mantissa, "E", an optional
// "-" and the exponent without leading zeros ("1E20", "1.5E-7"). Integral
// values have no decimal point; -0 prints as "0". The run-time conventions are
// fixed ("." decimal point), never taken from the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pino {

std::string FormatNumber(double value);
std::string FormatInteger(int64_t value);
// The same, written into `out` (its storage is reused).
void FormatNumberTo(std::string& out, double value);
void FormatIntegerTo(std::string& out, int64_t value);
// The digits added after what `out` holds.
void AppendInteger(std::string& out, int64_t value);

// The calculator works in x86-64's 80-bit extended precision, so results
// beyond the range of a double (2^1024, 1E300*1E300) are still values and
// integers up to 2^63 are exact. Written with the same 15 digits.
std::string FormatExtended(long double value);
void FormatExtendedTo(std::string& out, long double value);
// Reads a text as StrToNumber does (lenient: trimmed, full-width digits,
// commas dropped, "$" hexadecimal, 0 for text that is no number), in
// extended precision. Beyond the range: infinity, or 0 below it.
long double StrToExtended(std::string_view text);
// What the text FormatExtended writes for a value reads back as, worked
// out without the text: the decimal of its 15 significant digits rounded to
// the nearest extended number, the same number the text readers give.
struct WrittenNumber {
  long double number = 0;
  // The number is whole and below 10^15 in size (its text is its digits).
  bool isWhole = false;
  int64_t whole = 0;  // that number, when isWhole
};
// False (out unchanged) where it is left to the text: 0, NaN, the
// infinities, and values whose nearest double is not a normal number or
// is below 10^-8 or at least 10^28 in size.
bool ReadBackWithoutText(long double value, WrittenNumber& out);

// The quick reader for what the runtime itself writes: the whole text is an
// optional sign, digits, an optional fraction and an optional exponent
// ("E", sign, digits; also after an integer: "2E15"), with at most 19
// significant digits and a small exponent. The value is correctly rounded.
// False (out unchanged) for anything else.
bool TryPlainDecimal(std::string_view text, long double& out);

}  // namespace pino
