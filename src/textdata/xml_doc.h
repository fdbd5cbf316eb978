// A small document model for XML and HTML text ("簡易XML(HTML)文書").
//
// The parser is forgiving: entities are kept as written (not decoded) and
// values are written back as they are, comments and declarations are
// skipped, a closing tag that does not close the current element is ignored,
// and a text without an XML declaration is read as HTML (tag names lower-cased;
// br, hr, meta and img have no content). Elements are addressed by paths such
// as A\B\C below the root; names compare without case. Text stays Shift_JIS.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

// A parse error; its message is the reason the command reports.
class EMXmlParser : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TMXmlNode;
using TMXmlNodeList = std::vector<std::unique_ptr<TMXmlNode>>;

struct TMXmlNode {
  enum : uint8_t { kElement = 1, kAttribute = 2, kText = 3 };
  TMXmlNode* parent = nullptr;
  uint8_t nodeType = kElement;
  std::string name;   // empty for text nodes
  std::string value;  // an attribute's value or a text node's text
  TMXmlNodeList childNodes;
  TMXmlNodeList attributes;
};

// Nesting deeper than this is refused, so that walking a tree never runs out
// of stack.
constexpr int kMaxXmlDepth = 4096;

// The first node whose name equals `name` (compared lower-cased); null when
// none.
TMXmlNode* FindByName(const TMXmlNodeList& list, std::string_view name);
// Appends a child (its parent is set).
TMXmlNode* AddChild(TMXmlNode& node, std::unique_ptr<TMXmlNode> child);
// The attribute of that name gets the value, or a new one is appended.
void SetAttribute(TMXmlNode& node, std::string_view name, std::string_view value);
// The text children's values joined in order.
std::string GetText(const TMXmlNode& node);
// The first text child gets the value, or a new text child is appended.
void SetText(TMXmlNode& node, std::string_view value);
// The node at a "\"-separated path below `node` (empty path: `node`); null
// when a step is missing.
TMXmlNode* FindByPath(TMXmlNode& node, std::string_view path);
// Every node, in tree order, that matches node's name + "\" + path from
// `node` downwards (names compared with ASCII letters lower-cased).
std::vector<TMXmlNode*> SelectNodes(TMXmlNode& node, std::string_view path);
// The node at the path, creating the elements that are missing (up to the
// first empty step).
TMXmlNode* ForcePath(TMXmlNode& node, std::string_view path);
// The node as XML text: children on lines of their own, one TAB deeper.
std::string GetXml(const TMXmlNode& node);
// The path of every leaf below the root, each line followed by CR LF.
std::string LeafPaths(const TMXmlNode& root);

class TMXmlDocument {
 public:
  TMXmlDocument();

  // Takes the text and parses it into a new root.
  void SetXmlText(std::string_view text);
  // Takes outline text: one element per line ("name,value"), indented by
  // TABs or spaces under the line it belongs to; "#" starts a comment line
  // and a leading "+" or "-" of the name is dropped. Raises ETextError for an
  // indentation above 255.
  void SetOutlineText(std::string_view text);
  // With sync on, the text is rebuilt from the tree (and parsed again now).
  void SetSync(bool sync);
  // The document text, every line followed by CR LF; rebuilt from the tree
  // first when sync is on.
  std::string GetXmlText();

  TMXmlNode& Root() { return *root_; }
  bool HtmlMode() const { return htmlMode_; }
  const std::string& Version() const { return version_; }
  const std::string& Encoding() const { return encoding_; }

 private:
  void Parse();
  std::string BuildText() const;

  std::vector<std::string> lines_;
  bool sync_ = false;
  std::string version_ = "1.0";
  std::string encoding_ = "Shift_JIS";
  bool htmlMode_ = false;
  std::unique_ptr<TMXmlNode> root_;
};

}  // namespace pino
