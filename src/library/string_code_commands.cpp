// Character codes and code pages: codes of characters, EUC, JIS, Shift_JIS
// and UTF-8, Base64, mail headers, mailbox messages and URLs.
#include "library/string_commands.h"
#include "textdata/jcode.h"
#include "textdata/sjis_string.h"

namespace pino {

using namespace strcmd;

namespace {

// キーコード / ASC: the code of the first character.
void CmdAsc(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  if (text.empty()) ThrowArgumentError(frm);
  SetNumber(frm, CharLen(text, 0) == 2 ? DBCSCharToCode(text) : static_cast<unsigned char>(text[0]));
}

// 文字 / CHR: the character of a code.
void CmdChr(TfrmPino& frm) {
  const long long code = ArgIntDef(frm, -1);
  if (code < 0) ThrowArgumentError(frm);
  if (code > 65535) ThrowRangeError();
  SetText(frm, code < 256 ? std::string(1, static_cast<char>(code)) : CodeToDBCSChar(static_cast<unsigned>(code)));
}

// The result of a conversion. An empty text converts to an empty text.
void Convert(TfrmPino& frm, int source, int target) {
  const std::string text = frm.GetArgStr();
  if (text.empty()) return SetText(frm, "");
  SetText(frm, source == 0 ? ConvertJCode(text, target) : ConvertJCodeFrom(text, source, target));
}

void CmdToEuc(TfrmPino& frm) { Convert(frm, kJCodeSjis, kJCodeEuc); }
void CmdToJis(TfrmPino& frm) { Convert(frm, kJCodeSjis, kJCodeJis); }
void CmdToSjis(TfrmPino& frm) { Convert(frm, 0, kJCodeSjis); }

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

int CodeOfName(const std::string& name) {
  if (name == "EUC") return kJCodeEuc;
  if (name == "JIS") return kJCodeJis;
  return kJCodeSjis;
}

// 文字コード変換: from one named code to another (EUC, JIS, anything else
// Shift_JIS).
void CmdConvertCode(TfrmPino& frm) {
  const std::string to = AsciiUpper(frm.GetArgStr());
  const std::string from = AsciiUpper(frm.GetArgStr());
  std::string text = frm.GetArgStr();
  if (from != to) text = ConvertJCodeFrom(text, CodeOfName(from), CodeOfName(to));
  SetText(frm, std::move(text));
}

void CmdSjisToUtf8(TfrmPino& frm) { SetText(frm, SjisToUtf8(frm.GetArgStr())); }
void CmdUtf8ToSjis(TfrmPino& frm) { SetText(frm, Utf8ToSjis(frm.GetArgStr())); }

// The coders below give an empty text for anything they cannot do.
template <class F>
void CodeOrEmpty(TfrmPino& frm, F code) {
  const std::string text = frm.GetArgStr();
  std::string out;
  try {
    out = code(text);
  } catch (const std::exception&) {
    out.clear();
  }
  SetText(frm, std::move(out));
}

void CmdBase64Encode(TfrmPino& frm) {
  CodeOrEmpty(frm, [](const std::string& t) { return Base64Encode(t); });
}
void CmdBase64Decode(TfrmPino& frm) {
  CodeOrEmpty(frm, [](const std::string& t) { return Base64Decode(t); });
}
void CmdMailHeaderEncode(TfrmPino& frm) {
  CodeOrEmpty(frm, [](const std::string& t) { return EncodeMimeHeader(t); });
}
void CmdMailHeaderDecode(TfrmPino& frm) {
  CodeOrEmpty(frm, [](const std::string& t) { return CutAtControlChar(ConvertJCode(DecodeMimeHeader(t), kJCodeSjis)); });
}

// MBXメッセージ取得: the first message of the mailbox text a variable holds;
// the variable keeps the rest.
void CmdMbxTakeMessage(TfrmPino& frm) {
  std::string name = frm.PopArgText();
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`') name = name.substr(1, name.size() - 2);
  const PHashNode word = frm.base.words.Find(name, false);
  std::string message;
  if (word) {
    try {
      std::string text = word->GetValue();
      message = ReadMbxMessage(text);
      WriteBack(frm, word, std::move(text));
    } catch (const std::exception&) {
      message.clear();
    }
  }
  SetText(frm, std::move(message));
}

void CmdExpandUrl(TfrmPino& frm) {
  const std::string base = frm.GetArgStr();
  const std::string reference = frm.GetArgStr();
  SetText(frm, ExpandRelativePath(reference, base, '/'));
}

}  // namespace

void RegisterStringCodeCommands(HandlerTable& table) {
  table.Set(75, CmdAsc);
  table.Set(76, CmdChr);
  table.Set(290, CmdToEuc);
  table.Set(291, CmdToJis);
  table.Set(292, CmdToSjis);
  table.Set(378, CmdBase64Encode);
  table.Set(379, CmdBase64Decode);
  table.Set(456, CmdConvertCode);
  table.Set(457, CmdMailHeaderEncode);
  table.Set(458, CmdMailHeaderDecode);
  table.Set(459, CmdMbxTakeMessage);
  table.Set(523, CmdExpandUrl);
  table.Set(526, CmdSjisToUtf8);
  table.Set(527, CmdUtf8ToSjis);
}

}  // namespace pino
