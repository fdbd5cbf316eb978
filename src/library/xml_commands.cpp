// Commands on simple XML/HTML documents. Each parses the document text it is
// given, works on the tree and returns text; no document outlives a command.
#include "core/pino.h"
#include "library/commands.h"
#include "textdata/sjis_string.h"
#include "textdata/xml_doc.h"

namespace pino {

namespace {

std::string TrimBytes(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return std::string(t);
}

// XMLテキストデータ取得: the text of every element at the path, one per line.
void CmdXmlGetText(TfrmPino& frm) {
  const std::string key = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  TMXmlDocument doc;
  doc.SetXmlText(text);
  std::string out;
  for (TMXmlNode* node : SelectNodes(doc.Root(), key)) {
    out += GetText(*node);
    out += "\r\n";
  }
  frm.SetResult(TrimBytes(out), "s");
}

// XMLテキストデータ設定: the document with the text of the element at the
// path (made when missing) set.
void CmdXmlSetText(TfrmPino& frm) {
  const std::string value = frm.GetArgStr();
  const std::string key = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  TMXmlDocument doc;
  doc.SetXmlText(text);
  doc.SetSync(true);
  SetText(*ForcePath(doc.Root(), key), value);
  frm.SetResult(doc.GetXmlText(), "s");
}

// XML属性データ取得: the attributes of the element at the path as name=value
// lines.
void CmdXmlGetAttributes(TfrmPino& frm) {
  const std::string key = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  TMXmlDocument doc;
  doc.SetXmlText(text);
  std::string out;
  if (TMXmlNode* node = FindByPath(doc.Root(), key)) {
    for (const auto& attribute : node->attributes) {
      out += attribute->name;
      out += '=';
      out += attribute->value;
      out += "\r\n";
    }
  }
  frm.SetResult(std::move(out), "s");
}

// XML属性データ設定: the document with the attributes of the element at the
// path (made when missing) replaced by the name=value lines given.
void CmdXmlSetAttributes(TfrmPino& frm) {
  const std::string lines = frm.GetArgStr();
  const std::string key = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  TMXmlDocument doc;
  doc.SetXmlText(text);
  doc.SetSync(true);
  TMXmlNode* node = ForcePath(doc.Root(), key);
  node->attributes.clear();
  std::string rest = lines;
  while (!rest.empty()) {
    std::string line = GetToken("\r\n", rest);
    if (line.empty()) continue;  // a blank line names no attribute
    const std::string name = GetToken("=", line);
    SetAttribute(*node, name, line);
  }
  frm.SetResult(doc.GetXmlText(), "s");
}

// XML切り出し: the element at the path as XML text.
void CmdXmlExtract(TfrmPino& frm) {
  const std::string key = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  TMXmlDocument doc;
  doc.SetXmlText(text);
  doc.SetSync(true);
  const TMXmlNode* node = FindByPath(doc.Root(), key);
  frm.SetResult(node ? GetXml(*node) : std::string(), "s");
}

// XMLパス形式で取得: the path of every leaf, one per line.
void CmdXmlPaths(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  TMXmlDocument doc;
  doc.SetXmlText(text);
  doc.SetSync(true);
  frm.SetResult(LeafPaths(doc.Root()), "s");
}

}  // namespace

void RegisterXmlCommands(HandlerTable& table) {
  table.Set(441, CmdXmlGetText);
  table.Set(442, CmdXmlSetText);
  table.Set(443, CmdXmlGetAttributes);
  table.Set(444, CmdXmlSetAttributes);
  table.Set(445, CmdXmlExtract);
  table.Set(453, CmdXmlPaths);
}

}  // namespace pino
