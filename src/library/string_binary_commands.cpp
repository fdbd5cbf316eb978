// Byte access to a variable's text, hexadecimal dumps and digests.
#include <cmath>
#include <cstdint>

#include "core/errors.h"
#include "library/string_commands.h"
#include "textdata/digest.h"
#include "textdata/sjis_string.h"

namespace pino {

using namespace strcmd;

namespace {

std::string Unquoted(std::string name) {
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
  return name;
}

// 確保: the variable (made when missing) holds n zero bytes.
void CmdReserveBytes(TfrmPino& frm) {
  const int n = ArgInt32(frm);
  const std::string name = Unquoted(frm.PopArgText());
  if (n < 0 || name.empty()) ThrowArgumentError(frm);
  CheckBuiltSize(frm, n);
  PHashNode word = frm.base.words.Find(name, false);
  if (word && word->reserved) ThrowArgumentError(frm);
  if (!word) {
    word = THashNode::CreateVariable(name, false, frm.base.runControl.Count(), "");
    word->typeTag = "s";
    frm.base.words.Add(word);
  }
  word->SetValue(std::string(static_cast<size_t>(n), '\0'));
}

// The variable of バイナリ取得 and バイナリ設定; it must exist.
PHashNode BinaryVariable(TfrmPino& frm) {
  const PHashNode word = frm.base.words.Find(Unquoted(frm.PopArgText()), false);
  if (!word) ThrowArgumentError(frm, "未定義の変数が指定されました。");
  return word;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// Bytes of a fixed-size type; 0 for CHAR* and unknown names.
size_t SizeOfType(const std::string& type) {
  if (type == "CHAR" || type == "BYTE") return 1;
  if (type == "WORD") return 2;
  if (type == "DWORD" || type == "INT") return 4;
  return 0;
}

uint32_t ReadLittle(std::string_view bytes, size_t at, size_t size) {
  uint32_t v = 0;
  for (size_t k = size; k-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
  return v;
}

// バイナリ取得: a value read from the variable's bytes at a byte position.
// Every byte read lies inside the text; anything else is a bad argument.
void CmdGetBinary(TfrmPino& frm) {
  const std::string type = AsciiUpper(frm.GetArgStr());
  const int p = ArgInt32(frm);
  const PHashNode word = BinaryVariable(frm);
  const std::string bytes = word->GetValue();
  const size_t at = p <= 1 ? 0 : static_cast<size_t>(p) - 1;
  const size_t size = SizeOfType(type);
  if (type == "CHAR*") {
    if (at >= bytes.size()) ThrowArgumentError(frm);
    const size_t nul = bytes.find('\0', at);
    std::string text = bytes.substr(at, nul == std::string::npos ? std::string::npos : nul - at);
    if (text.empty()) return SetValueOnly(frm, "");
    return SetText(frm, std::move(text));
  }
  if (size == 0) return;
  if (at + size > bytes.size()) ThrowArgumentError(frm);
  const uint32_t v = ReadLittle(bytes, at, size);
  if (type == "CHAR") SetText(frm, bytes.substr(at, 1));
  else if (type == "INT") SetNumber(frm, static_cast<int32_t>(v));
  else SetNumber(frm, v);
}

// The value of バイナリ設定 as an integer cut toward zero within [low, high].
long long IntegerIn(const std::string& value, long double low, long double high) {
  const long double v = std::trunc(static_cast<long double>(StrToNumber(value)));
  if (!(v >= low && v <= high)) ThrowRangeError();
  return static_cast<long long>(v);
}

// バイナリ設定: a value written into the variable's bytes in place; the
// text keeps its length, and nothing is written unless all of it fits.
void CmdSetBinary(TfrmPino& frm) {
  const std::string type = AsciiUpper(frm.GetArgStr());
  const int p = ArgInt32(frm);
  const PHashNode word = BinaryVariable(frm);
  const std::string value = frm.GetArgStr();
  std::string piece;
  if (type == "CHAR") {
    piece.assign(1, value.empty() ? '\0' : value[0]);
  } else if (type == "CHAR*") {
    piece = value;
    piece += '\0';
  } else if (const size_t size = SizeOfType(type)) {
    long long v;
    if (type == "BYTE") v = IntegerIn(value, -9223372036854775808.0L, 9223372036854775807.0L);
    else if (type == "INT") v = IntegerIn(value, -2147483648.0L, 2147483647.0L);
    else v = IntegerIn(value, 0, 4294967295.0L);
    const uint64_t u = static_cast<uint64_t>(v);
    for (size_t k = 0; k < size; ++k) piece += static_cast<char>((u >> (8 * k)) & 0xFF);
  } else {
    return;
  }
  std::string bytes = word->GetValue();
  if (p < 1 || static_cast<size_t>(p) - 1 + piece.size() > bytes.size()) ThrowArgumentError(frm);
  if (word->reserved) ThrowArgumentError(frm);
  bytes.replace(static_cast<size_t>(p) - 1, piece.size(), piece);
  word->SetValue(std::move(bytes));
}

// バイナリダンプ: two hexadecimal digits a byte, 16 bytes a line.
void CmdBinaryDump(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3 + text.size() / 16 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
    if (i % 16 == 15) out += "\r\n";
    else out += ',';
  }
  SetText(frm, std::move(out));
}

void CmdMD5(TfrmPino& frm) { SetText(frm, Md5Hex(frm.GetArgStr())); }
void CmdCRC16(TfrmPino& frm) { SetNumber(frm, Crc16Of(frm.GetArgStr())); }
void CmdCRC32(TfrmPino& frm) { SetNumber(frm, Crc32Of(frm.GetArgStr())); }

}  // namespace

void RegisterStringBinaryCommands(HandlerTable& table) {
  table.Set(73, CmdReserveBytes);
  table.Set(375, CmdBinaryDump);
  table.Set(415, CmdGetBinary);
  table.Set(416, CmdSetBinary);
  table.Set(543, CmdMD5);
  table.Set(544, CmdCRC16);
  table.Set(545, CmdCRC32);
}

}  // namespace pino
