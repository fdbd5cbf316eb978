// The text boundary: script values are CP932 (Shift_JIS) bytes; the OS,
// standard streams and Qt speak UTF-8. Conversion happens only here.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace pino::platform {

// CP932 bytes to UTF-8. Lossless: bytes that CP932 does not define (0x80,
// 0xA0, 0xFD-0xFF, a lead byte without a valid trail byte) become the
// private-use code points U+F780 + (byte - 0x80), which Utf8ToCp932 turns back
// into the same byte.
std::string Cp932ToUtf8(std::string_view sjis);

// UTF-8 to CP932. The private-use code points above return to their bytes;
// a character CP932 cannot hold becomes "?", an invalid UTF-8 byte becomes
// "?" as well.
std::string Utf8ToCp932(std::string_view utf8);
// The same, telling each character CP932 cannot hold (its byte offset in
// `utf8` and its length) before it becomes "?". It is called while the
// converter is held, so it must not convert text itself.
using LostCharacterFn = std::function<void(size_t offset, size_t length)>;
std::string Utf8ToCp932(std::string_view utf8, const LostCharacterFn& lost);

// True when the text is valid UTF-8 (ASCII included).
bool IsValidUtf8(std::string_view text);

}  // namespace pino::platform
