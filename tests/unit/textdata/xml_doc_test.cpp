/*
 * Tests for TMXmlDocument and the free helpers that walk its tree. Paths are backslash-separated
 * and matched without regard to case, including Shift_JIS names whose second byte equals the
 * separator byte. Each test parses text with SetXmlText or SetOutlineText, then checks lookups or
 * the text written back. Write-back tests call SetSync(true) before reading GetXmlText.
 */
#include "textdata/xml_doc.h"

#include <gtest/gtest.h>

#include "textdata/sjis_string.h"

namespace pino {
namespace {

// Each match adds its text plus "|", so no match gives "" and two give "x|y|"; one compare checks
// count and order.
std::string Texts(TMXmlDocument& doc, const char* path) {
  std::string out;
  for (TMXmlNode* node : SelectNodes(doc.Root(), path)) out += GetText(*node) + "|";
  return out;
}

TEST(XmlDoc, SelectFindAndTexts) {
  TMXmlDocument doc;
  doc.SetXmlText("<r><a>x</a><a>y</a><b><a>z</a></b></r>");
  // This text has no XML declaration and reports HTML mode; the declared Shift_JIS document below
  // reports false.
  EXPECT_TRUE(doc.HtmlMode());
  EXPECT_EQ(Texts(doc, "r\\a"), "x|y|");
  EXPECT_EQ(Texts(doc, "R\\A"), "x|y|");
  EXPECT_EQ(Texts(doc, "r\\b\\a"), "z|");
  EXPECT_EQ(Texts(doc, "r\\c"), "");
  ASSERT_NE(FindByPath(doc.Root(), "r\\b\\a"), nullptr);
  EXPECT_EQ(GetText(*FindByPath(doc.Root(), "R\\B\\A")), "z");
  EXPECT_EQ(FindByPath(doc.Root(), "r\\x"), nullptr);
  // An empty path yields the root node itself.
  EXPECT_EQ(FindByPath(doc.Root(), ""), &doc.Root());
}

// Names with trail bytes 5C: the path separator is never taken from inside a
// double-byte character.
TEST(XmlDoc, DoubleBytePaths) {
  TMXmlDocument doc;
  doc.SetXmlText("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><表><ソ>値</ソ></表>");
  EXPECT_FALSE(doc.HtmlMode());
  TMXmlNode* node = FindByPath(doc.Root(), "表\\ソ");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(GetText(*node), "値");
  EXPECT_EQ(Texts(doc, "表\\ソ"), "値|");
  // Each leaf path ends in CRLF; the leaf holding text also ends in a separator, as b does but the
  // attribute-only c does not in the write-back test.
  EXPECT_EQ(LeafPaths(doc.Root()), "表\\ソ\\\r\n");
}

TEST(XmlDoc, HtmlMode) {
  TMXmlDocument doc;
  doc.SetXmlText("<HTML><body>Text<BR><img src=a.png><p>one<p>two</body></html>");
  doc.SetSync(true);
  // Output indents with tabs and CRLF and lower-cases tag names. It self-closes br and img, and
  // the unclosed first p ends up holding the second.
  EXPECT_EQ(doc.GetXmlText(),
            "<html>\r\n"
            "\t<body>\r\n"
            "\t\tText\r\n"
            "\t\t<br/>\r\n"
            "\t\t<img src=\"a.png\"/>\r\n"
            "\t\t<p>\r\n"
            "\t\t\tone\r\n"
            "\t\t\t<p>two</p>\r\n"
            "\t\t</p>\r\n"
            "\t</body>\r\n"
            "</html>\r\n"
            "\r\n");
}

TEST(XmlDoc, AttributesAndDeclaration) {
  TMXmlDocument doc;
  doc.SetXmlText(
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n"
      "<!-- a comment > with a bracket -->\r\n"
      "<!DOCTYPE x>\r\n"
      "<a href=x id=\"表 1\" t='say \"hi\"'><b /></a>");
  EXPECT_FALSE(doc.HtmlMode());
  TMXmlNode* a = FindByPath(doc.Root(), "a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->attributes.size(), 3u);
  EXPECT_EQ(a->attributes[0]->value, "x");
  EXPECT_EQ(a->attributes[1]->value, "表 1");
  EXPECT_EQ(a->attributes[2]->value, "say \"hi\"");
  doc.SetSync(true);
  // The comment and DOCTYPE are dropped, the space before ?> goes, an unquoted value gains double
  // quotes, and a value holding double quotes keeps its single quotes.
  EXPECT_EQ(doc.GetXmlText(),
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
            "<a href=\"x\" id=\"表 1\" t='say \"hi\"'>\r\n"
            "\t<b/>\r\n"
            "</a>\r\n"
            "\r\n");
}

TEST(XmlDoc, ParseErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"<input disabled>", "アトリビュートの読み込みで,不正な文字列\"disabled\"があります。"},
      {"<a x=\"1>", "アトリビュート \"x\"の値が\"で終わっていません。"},
      {"<a x='1>", "アトリビュート \"x\"の値が'で終わっていません。"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "Shift_JIS以外の文字は処理できません。"},
      {"<a></a></XMLDocument>", "タグが対応していません。<xmldocument>"},
  };
  // Each input must throw EMXmlParser with exactly this message; if SetXmlText returns,
  // ADD_FAILURE names the input.
  for (const auto& c : cases) {
    TMXmlDocument doc;
    try {
      doc.SetXmlText(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EMXmlParser& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // An unmatched closing tag is ignored.
  TMXmlDocument doc;
  doc.SetXmlText("<a></b>t</a>");
  EXPECT_EQ(GetText(*FindByPath(doc.Root(), "a")), "t");
}

// Nesting is bounded: a deep document fails instead of exhausting the stack.
TEST(XmlDoc, DeepNestingFails) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  TMXmlDocument doc;
  try {
    doc.SetXmlText(deep);
    ADD_FAILURE();
  } catch (const EMXmlParser& e) {
    EXPECT_EQ(std::string(e.what()), "タグが対応していません。<a>");
  }
  // Three characters per "<a>", so this is exactly kMaxXmlDepth open tags: the deepest accepted,
  // even though none is closed.
  doc.SetXmlText(deep.substr(0, 3 * kMaxXmlDepth));
  ASSERT_NE(FindByPath(doc.Root(), "a\\a\\a"), nullptr);
  std::string path;
  // kMaxXmlDepth + 1 segments, one past the limit, so ForcePath must throw rather than build.
  for (int i = 0; i < kMaxXmlDepth + 1; ++i) path += "b\\";
  EXPECT_THROW(ForcePath(doc.Root(), path), EMXmlParser);
}

TEST(XmlDoc, ForcePathSetTextAndWriteBack) {
  TMXmlDocument doc;
  doc.SetXmlText("");
  doc.SetSync(true);
  // On an empty document ForcePath creates a, then b beneath it, and returns b.
  SetText(*ForcePath(doc.Root(), "a\\b"), "1");
  EXPECT_EQ(doc.GetXmlText(), "<a>\r\n\t<b>1</b>\r\n</a>\r\n\r\n");
  SetText(*ForcePath(doc.Root(), "A\\B"), "2");  // found without case
  // A trailing separator still names c, creating it under the existing a.
  SetAttribute(*ForcePath(doc.Root(), "a\\c\\"), "k", "v");
  EXPECT_EQ(doc.GetXmlText(), "<a>\r\n\t<b>2</b>\r\n\t<c k=\"v\"/>\r\n</a>\r\n\r\n");
  // GetXml gives one node's markup with no indentation or line breaks.
  EXPECT_EQ(GetXml(*FindByPath(doc.Root(), "a\\b")), "<b>2</b>");
  EXPECT_EQ(LeafPaths(doc.Root()), "a\\b\\\r\na\\c\r\n");
}

TEST(XmlDoc, OutlineText) {
  TMXmlDocument doc;
  doc.SetOutlineText(
      "# comment\r\n"
      "+表,  値1\r\n"
      "\tソ,a,b\r\n"
      "\t\t\t深い\r\n"
      "\t次\r\n"
      ",名前なし\r\n"
      "-二つ目\r\n"
      "  \t戻る\r\n"
      "\t\t記録なし\r\n");
  EXPECT_EQ(doc.Root().name, "XmlDocument");
  EXPECT_EQ(LeafPaths(doc.Root()), "表\\ソ\\深い\r\n表\\次\r\n二つ目\\戻る\r\n記録なし\r\n");
  // Text after the first comma becomes the value with leading spaces removed; later commas stay,
  // giving "a,b".
  EXPECT_EQ(FindByPath(doc.Root(), "表")->value, "値1");
  EXPECT_EQ(FindByPath(doc.Root(), "表\\ソ")->value, "a,b");
  // An indent of 256 tabs is rejected with ETextError.
  EXPECT_THROW(doc.SetOutlineText(std::string(256, '\t') + "x"), ETextError);
}

TEST(XmlDoc, EntitiesStayAsWritten) {
  TMXmlDocument doc;
  doc.SetXmlText("<a>x &amp; y &lt;z&gt;</a>");
  // Entities are neither decoded on read nor escaped again on write.
  EXPECT_EQ(GetText(*FindByPath(doc.Root(), "a")), "x &amp; y &lt;z&gt;");
  doc.SetSync(true);
  EXPECT_EQ(doc.GetXmlText(), "<a>x &amp; y &lt;z&gt;</a>\r\n");
}

}  // namespace
}  // namespace pino
