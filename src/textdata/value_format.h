// One value written through a small printf-like format, parsed here and
// never handed to the C library's printf: literal text around exactly one
// conversion "%" [flags] [width] ["." precision] letter, with the flags
// "-", "+", " ", "0", "#" and the letters d i u x X o (integers),
// f e g (floating point) and s (text); "%%" is a literal percent sign.
#pragma once

#include <string>
#include <string_view>

namespace pino {

// Formats the value. How the value is taken is decided by letters anywhere
// in the format (its literal part included, byte by byte): an "f" or "m"
// makes it a floating-point number, else a "d" a 64-bit integer (cut toward
// zero), else a text. A conversion that does not fit that kind, a second
// conversion, a lone "%" or an unknown letter raise ETextError.
std::string FormatValueText(std::string_view format, std::string_view value);

}  // namespace pino
