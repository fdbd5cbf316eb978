// The one way the runtime writes a number as text: 15 significant digits,
// fixed notation for 1e-5 <= |x| < 1e15, otherwise mantissa, "E", an optional
// "-" and the exponent without leading zeros ("1E20", "1.5E-7"). Integral
// values have no decimal point; -0 prints as "0". The run-time conventions are
// fixed ("." decimal point), never taken from the locale.
#pragma once

#include <cstdint>
#include <string>

namespace pino {

std::string FormatNumber(double value);
std::string FormatInteger(int64_t value);
// The same, written into `out` (its storage is reused).
void FormatNumberTo(std::string& out, double value);
void FormatIntegerTo(std::string& out, int64_t value);
// Adds one to a text of decimal digits in place (the text of a number that
// is not negative); false, the text as it was, when the carry would make it
// longer.
bool AddOneToDigits(std::string& digits);

}  // namespace pino
