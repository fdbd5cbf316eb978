/*
 * Turns Shift_JIS XML, or HTML-like text, into a TMXmlNode tree and writes the tree back as text
 * with CR LF line ends and TAB indents. TMXmlDocument keeps the text as lines_. Parse joins those
 * lines and runs TMXmlParser, which reads an optional "<?xml ...?>" declaration and then the tags
 * and text, building a fresh root that replaces root_. When sync_ is set, GetXmlText rebuilds
 * lines_ from the tree through BuildText and GetXml. The path helpers address nodes by names
 * separated by "\", and SetOutlineText builds a tree from indented lines instead of tags.
 */
#include "textdata/xml_doc.h"

#include "textdata/sjis_string.h"

namespace pino {

namespace {

constexpr char kDq = '"';

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Only single-byte A-Z are lowered; stepping by CharLen leaves the trail bytes of double-byte
// characters untouched.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); i += CharLen(out, i))
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
  return out;
}

// Drops every byte at or below 0x20 from both ends, control characters as well as the four blanks
// IsBlank knows.
std::string_view TrimBytes(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

// The first "\" outside a double-byte character (npos when none).
size_t FindSeparator(std::string_view path) {
  for (size_t i = 0; i < path.size(); i += CharLen(path, i))
    if (path[i] == '\\') return i;
  return std::string_view::npos;
}

// Always gives at least one segment: "a\b" gives "a" and "b", "" gives one empty segment, and "a\"
// gives "a" and an empty one.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> segments;
  for (;;) {
    const size_t at = FindSeparator(path);
    if (at == std::string_view::npos) {
      segments.push_back(path);
      return segments;
    }
    segments.push_back(path.substr(0, at));
    path.remove_prefix(at + 1);
  }
}

// Lines as a string list holds them: split at CR LF, CR or LF; a last line
// break makes no empty line.
std::vector<std::string> SplitLines(std::string_view text) {
  // Example: "a\r\n\r\nb\n" gives "a", "" and "b"; the CR LF pair is taken as one break because i
  // skips the LF.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Every line gets CR LF, the last one included, so a text read without a final break comes back
// with one.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// Counts parent links up to the node that has none, so the root is at depth 0.
int Depth(const TMXmlNode* node) {
  int depth = 0;
  for (; node && node->parent; node = node->parent) ++depth;
  return depth;
}

std::unique_ptr<TMXmlNode> NewNode(uint8_t type, std::string name, std::string value) {
  auto node = std::make_unique<TMXmlNode>();
  node->nodeType = type;
  node->name = std::move(name);
  node->value = std::move(value);
  return node;
}

// One tag as read: its text and its attributes.
struct TTag {
  std::string text;
  TMXmlNodeList attributes;
};

// Reads the view t_ forward from p_, so the text must outlive the parser; Parse keeps the element
// that is still open and its depth.
class TMXmlParser {
 public:
  explicit TMXmlParser(std::string_view text) : t_(text) {}

  // Fills the root; sets the document fields read from the declaration.
  void Parse(TMXmlNode& root, bool& htmlMode, std::string& version, std::string& encoding) {
    SkipBlanks();
    const size_t start = p_;
    TTag declaration = ReadTag();
    // The trailing "?" reaches the tag text through ReadAttributes, which appends a lone "?" name,
    // so "<?xml version="1.0"?>" reads as "?xml?". Any other first tag means HTML mode.
    htmlMode = AsciiLower(declaration.text) != "?xml?";
    if (htmlMode) {
      // In HTML mode the first tag is read again as content.
      p_ = start;
    } else {
      if (TMXmlNode* v = FindByName(declaration.attributes, "version")) version = v->value;
      if (TMXmlNode* e = FindByName(declaration.attributes, "encoding")) encoding = e->value;
      // The comparison is case-sensitive.
      if (encoding != "Shift_JIS") throw EMXmlParser("Shift_JIS以外の文字は処理できません。");
    }
    TMXmlNode* current = &root;
    int depth = 0;
    SkipBlanks();
    while (p_ < t_.size()) {
      if (t_[p_] == '<') {
        TTag tag = ReadTag();
        AddTag(std::move(tag), htmlMode, current, depth);
      } else {
        const size_t from = p_;
        while (p_ < t_.size() && t_[p_] != '<') p_ += CharLen(t_, p_);
        // A run of text up to the next "<" becomes one text child, trimmed; the blanks before it
        // were already skipped.
        AddChild(*current, NewNode(TMXmlNode::kText, {}, std::string(TrimBytes(t_.substr(from, p_ - from)))));
      }
      SkipBlanks();
    }
  }

 private:
  void SkipBlanks() {
    while (p_ < t_.size() && IsBlank(t_[p_])) ++p_;
  }

  // Double-byte characters are copied whole, so their trail bytes never end the tag. Only a space
  // starts the attributes: a TAB or line break after the name stays in the tag text. In "!" tags
  // the rest up to ">" is dropped.
  TTag ReadTag() {
    TTag tag;
    SkipBlanks();
    if (p_ >= t_.size() || t_[p_] != '<') return tag;
    ++p_;
    while (p_ < t_.size()) {
      const size_t len = CharLen(t_, p_);
      if (len == 2) {
        tag.text.append(t_.substr(p_, 2));
        p_ += 2;
        continue;
      }
      const char c = t_[p_];
      if (c == '>') {
        ++p_;
        break;
      }
      if (c == ' ') {
        if (tag.text.empty() || tag.text[0] != '!') {
          ReadAttributes(tag);
        } else {
          while (p_ < t_.size() && t_[p_] != '>') p_ += CharLen(t_, p_);
        }
        continue;
      }
      tag.text += c;
      ++p_;
      // A comment runs to "-->", whatever it holds.
      if (tag.text == "!--") {
        const size_t end = t_.find("-->", p_);
        // Without a closing "-->" the comment reads on like any tag, up to the next ">".
        if (end != std::string_view::npos) {
          p_ = end + 3;
          break;
        }
      }
    }
    return tag;
  }

  // Attributes up to ">" (left for the tag reader).
  void ReadAttributes(TTag& tag) {
    for (;;) {
      SkipBlanks();
      if (p_ >= t_.size() || t_[p_] == '>') return;
      const size_t from = p_;
      while (p_ < t_.size() && t_[p_] != '=' && t_[p_] != '>') p_ += CharLen(t_, p_);
      std::string name(t_.substr(from, p_ - from));
      if (p_ >= t_.size() || t_[p_] != '=') {
        if (name == "?" || name == "/") {
          tag.text += name;
          continue;
        }
        throw EMXmlParser("アトリビュートの読み込みで,不正な文字列\"" + name + "\"があります。");
      }
      ++p_;
      SkipBlanks();
      std::string value;
      // A quoted value may hold the other quote kind. An unquoted value stops at a space, "/", ">"
      // or "?".
      if (p_ < t_.size() && (t_[p_] == kDq || t_[p_] == '\'')) {
        const char quote = t_[p_++];
        const size_t start = p_;
        while (p_ < t_.size() && t_[p_] != quote) p_ += CharLen(t_, p_);
        if (p_ >= t_.size())
          throw EMXmlParser("アトリビュート \"" + name + "\"の値が" + std::string(1, quote) + "で終わっていません。");
        value.assign(t_.substr(start, p_ - start));
        ++p_;
      } else {
        const size_t start = p_;
        while (p_ < t_.size() && t_[p_] != ' ' && t_[p_] != '/' && t_[p_] != '>' && t_[p_] != '?')
          p_ += CharLen(t_, p_);
        value.assign(t_.substr(start, p_ - start));
      }
      tag.attributes.push_back(NewNode(TMXmlNode::kAttribute, std::move(name), std::move(value)));
    }
  }

  void AddTag(TTag tag, bool htmlMode, TMXmlNode*& current, int& depth) {
    // "!" tags (comments and doctypes) and empty tags add nothing.
    if (tag.text.empty() || tag.text[0] == '!') return;
    if (tag.text[0] == '/') {
      const std::string name = JLowerCase(std::string_view(tag.text).substr(1));
      // A closing tag whose name differs from the open element's is ignored, so that element stays
      // open and takes the tags that follow.
      if (name != JLowerCase(current->name)) return;
      current = current->parent;
      --depth;
      // Closing the root itself leaves no parent to return to.
      if (!current) throw EMXmlParser("タグが対応していません。<" + name + ">");
      return;
    }
    if (htmlMode) tag.text = JLowerCase(tag.text);
    auto element = NewNode(TMXmlNode::kElement, {}, {});
    for (auto& attribute : tag.attributes) {
      attribute->parent = element.get();
      element->attributes.push_back(std::move(attribute));
    }
    // In HTML mode br, hr, meta and img take no children without a "/". A trailing "/" makes an
    // empty element whose name has the slash cut off.
    const bool isVoid = htmlMode && (tag.text == "br" || tag.text == "hr" || tag.text == "meta" || tag.text == "img");
    const bool isEmpty = !isVoid && tag.text.back() == '/';
    element->name = isEmpty ? tag.text.substr(0, tag.text.size() - 1) : tag.text;
    // The limit is checked before adding, so even an empty element deeper than kMaxXmlDepth
    // raises.
    if (depth + 1 > kMaxXmlDepth) throw EMXmlParser("タグが対応していません。<" + element->name + ">");
    TMXmlNode* added = AddChild(*current, std::move(element));
    if (!isVoid && !isEmpty) {
      current = added;
      ++depth;
    }
  }

  std::string_view t_;
  size_t p_ = 0;
};

void AppendAttribute(std::string& out, const TMXmlNode& attribute) {
  // A value holding a double quote is written in single quotes, so that it
  // reads back whole.
  const char quote = attribute.value.find(kDq) != std::string::npos &&
                             attribute.value.find('\'') == std::string::npos
                         ? '\''
                         : kDq;
  out += ' ';
  out += attribute.name;
  out += '=';
  out += quote;
  out += attribute.value;
  out += quote;
}

// segments[0] must equal the node's own name and each later segment one level of children; every
// match is collected in tree order.
void CollectSelected(TMXmlNode& node, const std::vector<std::string>& segments, size_t index,
                     std::vector<TMXmlNode*>& out) {
  if (AsciiLower(node.name) != segments[index]) return;
  if (index + 1 == segments.size()) {
    out.push_back(&node);
    return;
  }
  for (auto& child : node.childNodes) CollectSelected(*child, segments, index + 1, out);
}

// Writes one line per node without children, its ancestors' names below the start node joined by
// "\". A text node has an empty name, so <a><b>x</b></a> gives "a\b\" while an empty <c/> under a
// gives "a\c".
void CollectLeaves(const TMXmlNode& node, const std::string& prefix, std::string& out) {
  for (const auto& child : node.childNodes) {
    if (!child->childNodes.empty()) {
      CollectLeaves(*child, prefix + child->name + "\\", out);
    } else {
      out += prefix;
      out += child->name;
      out += "\r\n";
    }
  }
}

}  // namespace

// Returns the first node whose name is equal under JLowerCase, or nullptr.
TMXmlNode* FindByName(const TMXmlNodeList& list, std::string_view name) {
  const std::string key = JLowerCase(name);
  for (const auto& node : list)
    if (JLowerCase(node->name) == key) return node.get();
  return nullptr;
}

TMXmlNode* AddChild(TMXmlNode& node, std::unique_ptr<TMXmlNode> child) {
  // A null child changes nothing.
  if (!child) return nullptr;
  child->parent = &node;
  node.childNodes.push_back(std::move(child));
  return node.childNodes.back().get();
}

// An attribute found through FindByName is overwritten in place; otherwise a new one is appended
// with its parent set.
void SetAttribute(TMXmlNode& node, std::string_view name, std::string_view value) {
  if (TMXmlNode* attribute = FindByName(node.attributes, name)) {
    attribute->value.assign(value);
    return;
  }
  auto attribute = NewNode(TMXmlNode::kAttribute, std::string(name), std::string(value));
  attribute->parent = &node;
  node.attributes.push_back(std::move(attribute));
}

// Only direct text children count; text inside child elements is left out.
std::string GetText(const TMXmlNode& node) {
  std::string out;
  for (const auto& child : node.childNodes)
    if (child->nodeType == TMXmlNode::kText) out += child->value;
  return out;
}

// Only the first text child is overwritten, and later ones keep their values; with none, a text
// child is appended last.
void SetText(TMXmlNode& node, std::string_view value) {
  for (auto& child : node.childNodes) {
    if (child->nodeType == TMXmlNode::kText) {
      child->value.assign(value);
      return;
    }
  }
  AddChild(node, NewNode(TMXmlNode::kText, {}, std::string(value)));
}

// Each segment is looked up among the children of the node found so far. An empty path returns the
// node itself, and a trailing "\" adds no step.
TMXmlNode* FindByPath(TMXmlNode& node, std::string_view path) {
  TMXmlNode* at = &node;
  while (!path.empty()) {
    const size_t sep = FindSeparator(path);
    const std::string_view segment = path.substr(0, sep);
    path = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
    at = FindByName(at->childNodes, segment);
    if (!at) return nullptr;
  }
  return at;
}

std::vector<TMXmlNode*> SelectNodes(TMXmlNode& node, std::string_view path) {
  // The node's own name is put first so that the path starts at its children: with node "root" and
  // path "a\b", each b under each a is returned.
  const std::string full = node.name + "\\" + std::string(path);
  std::vector<std::string> segments;
  for (std::string_view s : SplitPath(full)) segments.push_back(AsciiLower(s));
  std::vector<TMXmlNode*> out;
  CollectSelected(node, segments, 0, out);
  return out;
}

// Segments that are missing are created as elements. The depth starts from the node's own depth,
// so kMaxXmlDepth bounds the depth in the whole tree. An empty segment ends the walk.
TMXmlNode* ForcePath(TMXmlNode& node, std::string_view path) {
  TMXmlNode* at = &node;
  int depth = Depth(at);
  for (std::string_view segment : SplitPath(path)) {
    if (segment.empty()) break;
    TMXmlNode* next = FindByPath(*at, segment);
    if (!next) {
      if (++depth > kMaxXmlDepth) throw EMXmlParser("XMLのパスが深すぎます。");
      next = AddChild(*at, NewNode(TMXmlNode::kElement, std::string(segment), {}));
    } else {
      ++depth;
    }
    at = next;
  }
  return at;
}

namespace {

// Text nodes, childless elements and elements whose only child is text.
bool WrittenOnOneLine(const TMXmlNode& node) {
  return node.nodeType == TMXmlNode::kText || node.childNodes.empty() ||
         (node.childNodes.size() == 1 && node.childNodes[0]->nodeType == TMXmlNode::kText);
}

// Appends every line of the text, `level` TABs in front and CR LF after.
void AppendIndented(std::string& out, std::string_view text, int level) {
  for (const std::string& line : SplitLines(text)) {
    out.append(static_cast<size_t>(level), '\t');
    out += line;
    out += "\r\n";
  }
}

// An element written over several lines, its children one level deeper.
// (Indenting in one pass: re-indenting each child's text at every level
// would cost the cube of the depth.)
void RenderLines(const TMXmlNode& node, int level, std::string& out) {
  if (WrittenOnOneLine(node)) {
    // A text value holding line breaks becomes several lines, each indented.
    AppendIndented(out, GetXml(node), level);
    return;
  }
  std::string head = "<" + node.name;
  for (const auto& attribute : node.attributes) AppendAttribute(head, *attribute);
  AppendIndented(out, head + ">", level);
  for (const auto& child : node.childNodes) RenderLines(*child, level + 1, out);
  AppendIndented(out, "</" + node.name + ">", level);
}

}  // namespace

std::string GetXml(const TMXmlNode& node) {
  // A childless element ends with "/>\r\n", but an element holding text such as "<a>x</a>" gets no
  // line break.
  if (node.nodeType == TMXmlNode::kText) return node.value + "\r\n";
  if (!WrittenOnOneLine(node)) {
    std::string out;
    RenderLines(node, 0, out);
    return out;
  }
  std::string out = "<" + node.name;
  for (const auto& attribute : node.attributes) AppendAttribute(out, *attribute);
  if (node.childNodes.empty()) return out + "/>\r\n";
  return out + ">" + GetText(node) + "</" + node.name + ">";
}

std::string LeafPaths(const TMXmlNode& root) {
  std::string out;
  CollectLeaves(root, {}, out);
  return out;
}

// The root is named "XMLDocument".
TMXmlDocument::TMXmlDocument() : root_(NewNode(TMXmlNode::kElement, "XMLDocument", {})) {}

void TMXmlDocument::SetXmlText(std::string_view text) {
  lines_ = SplitLines(text);
  Parse();
}

void TMXmlDocument::SetOutlineText(std::string_view text) {
  lines_ = SplitLines(text);
  auto root = NewNode(TMXmlNode::kElement, "XmlDocument", {});
  constexpr size_t kMaxOutlineDepth = 255;
  std::vector<TMXmlNode*> parents(kMaxOutlineDepth + 1, nullptr);
  TMXmlNode* previous = nullptr;
  TMXmlNode* previousParent = root.get();
  size_t previousDepth = 0;
  for (const std::string& line : lines_) {
    // Lines starting with "#" are skipped. Each leading TAB or space counts as one depth level.
    if (!line.empty() && line[0] == '#') continue;
    size_t depth = 0;
    while (depth < line.size() && (line[depth] == '\t' || line[depth] == ' ')) ++depth;
    std::string rest = line.substr(depth);
    std::string name = GetToken(",", rest);
    size_t valueStart = 0;
    while (valueStart < rest.size() && IsBlank(rest[valueStart])) ++valueStart;
    if (name.empty()) continue;
    // A leading "+" or "-" is dropped from the name, and what is left in rest after blanks becomes
    // the value.
    if (name[0] == '+' || name[0] == '-') name.erase(0, 1);
    // Keeps depth inside the 256-entry parents table.
    if (depth > kMaxOutlineDepth) throw ETextError("範囲チェックエラー");
    TMXmlNode* parent = root.get();
    // The same depth shares the previous line's parent, and a deeper line nests one level under
    // the previous line whatever the jump. For "a", TAB "b", TAB "c", "d": b and c go under a, and
    // d goes under the root.
    if (previous) {
      if (depth == previousDepth) {
        parent = previousParent;
      } else if (depth > previousDepth) {
        parent = previous;
        parents[depth] = previous;
      } else if (parents[depth]) {
        // A depth never recorded falls back to the root.
        parent = parents[depth];
      }
    } else {
      parents[depth] = root.get();
    }
    previous = AddChild(*parent, NewNode(TMXmlNode::kElement, std::move(name), rest.substr(valueStart)));
    previousParent = parent;
    previousDepth = depth;
  }
  // The stored lines keep the outline text; only a rebuild through sync turns them into XML.
  htmlMode_ = false;
  root_ = std::move(root);
}

// Turning sync on rebuilds the text from the tree and parses it again, so lines_ and root_ agree;
// turning it off changes neither.
void TMXmlDocument::SetSync(bool sync) {
  sync_ = sync;
  if (!sync) return;
  lines_ = SplitLines(BuildText());
  Parse();
}

std::string TMXmlDocument::GetXmlText() {
  // With sync on, the text is regenerated from the tree on each call.
  if (sync_) lines_ = SplitLines(BuildText());
  return JoinLines(lines_);
}

void TMXmlDocument::Parse() {
  const std::string text = JoinLines(lines_);
  auto root = NewNode(TMXmlNode::kElement, "XMLDocument", {});
  // The tree is built apart and takes the place of root_ only after the parse succeeds. htmlMode_,
  // version_ and encoding_ are set during the parse, though.
  TMXmlParser(text).Parse(*root, htmlMode_, version_, encoding_);
  root_ = std::move(root);
}

std::string TMXmlDocument::BuildText() const {
  // HTML mode writes no declaration, and each top-level node is followed by one more CR LF.
  std::string out = htmlMode_ ? std::string() : "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
  for (const auto& child : root_->childNodes) {
    out += GetXml(*child);
    out += "\r\n";
  }
  return out;
}

}  // namespace pino
