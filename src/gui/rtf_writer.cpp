/*
 * Turns rich text into RTF in two steps. RtfParagraphsOf walks a QTextDocument's blocks and
 * fragments into paragraphs of runs, filling unset formats from TRtfDefaults and merging
 * neighbouring fragments of equal format. WriteRtf first scans every run to build the font and
 * colour tables, marking which faces need the Japanese charset. It then writes each run, looking
 * up its table indexes again. AppendText escapes Shift_JIS bytes so none can be read as RTF
 * syntax.
 */
#include "gui/rtf_writer.h"

#include <QBrush>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Japanese system faces whose names are plain ASCII.
constexpr std::array<std::string_view, 9> kJapaneseAsciiFaces = {
    "MS GOTHIC", "MS PGOTHIC", "MS UI GOTHIC", "MS MINCHO", "MS PMINCHO", "MEIRYO", "MEIRYO UI", "YU GOTHIC", "YU MINCHO",
};

// In Shift_JIS, a byte above 0x7F is a double-byte lead byte or a half-width katakana.
bool HasHighByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

// Face names match the list case-insensitively by ASCII folding, so "ms gothic" becomes "MS
// GOTHIC" and matches.
bool IsJapaneseFace(std::string_view face) {
  if (HasHighByte(face)) return true;
  std::string upper(face);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return std::find(kJapaneseAsciiFaces.begin(), kJapaneseAsciiFaces.end(), upper) != kJapaneseAsciiFaces.end();
}

// Writes RTF's hex escape in lowercase; 0x8A becomes \'8a.
void AppendHex(std::string& out, unsigned char byte) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\'";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// Shift_JIS text as RTF text, character by character, so no trail byte is
// ever read as a control character.
void AppendText(std::string& out, std::string_view text) {
  // CharLen decides the step, so a two-byte character is always consumed whole. A lone high byte,
  // such as half-width kana, gets a single escape. '{' comes out as "\{".
  for (size_t i = 0; i < text.size();) {
    const size_t len = CharLen(text, i);
    const auto c = static_cast<unsigned char>(text[i]);
    if (len == 2) {
      AppendHex(out, c);
      AppendHex(out, static_cast<unsigned char>(text[i + 1]));
    } else if (c > 0x7F) {
      AppendHex(out, c);
    } else if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\line ";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x20) {
      out += static_cast<char>(c);
    } else {
      // Other control characters are the text's too: escaped, they read
      // back as they were instead of vanishing.
      AppendHex(out, c);
    }
    i += len;
  }
}

// Both builds and queries a table: an absent value is appended and its new index returned. Faces
// {"A"} looked up with "B" become {"A","B"} and give 1. The search is linear.
template <class T>
int IndexOf(std::vector<T>& list, const T& value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it == list.end()) {
    list.push_back(value);
    return static_cast<int>(list.size() - 1);
  }
  return static_cast<int>(it - list.begin());
}

// Compares everything except the text; adjacent runs that pass are merged.
bool SameFormat(const TRtfRun& a, const TRtfRun& b) {
  return a.face == b.face && a.halfPoints == b.halfPoints && a.color == b.color && a.bold == b.bold &&
         a.italic == b.italic && a.underline == b.underline && a.strikeOut == b.strikeOut;
}

}  // namespace

std::string WriteRtf(const std::vector<TRtfParagraph>& paragraphs, const TRtfDefaults& defaults) {
  // Font 0 is always the default face, matching \deff0. The japanese vector runs parallel to
  // faces.
  std::vector<std::string> faces{defaults.face};
  std::vector<bool> japanese{IsJapaneseFace(defaults.face)};
  std::vector<int> colors;
  for (const TRtfParagraph& paragraph : paragraphs) {
    for (const TRtfRun& run : paragraph.runs) {
      const auto f = static_cast<size_t>(IndexOf(faces, run.face));
      // IndexOf has just appended a new face at index f == japanese.size(), so the flag is pushed
      // only then. A face is also marked Japanese once any run in it contains high bytes.
      if (japanese.size() <= f) japanese.push_back(IsJapaneseFace(run.face));
      if (HasHighByte(run.text)) japanese[f] = true;
      IndexOf(colors, run.color);
    }
  }

  std::string out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1041{\\fonttbl";
  for (size_t i = 0; i < faces.size(); ++i) {
    std::string name = faces[i];
    // A semicolon ends a font table entry, so it is dropped from the name.
    name.erase(std::remove(name.begin(), name.end(), ';'), name.end());
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + (japanese[i] ? "128 " : "0 ");
    AppendText(out, name);
    out += ";}";
  }
  // The leading ";" is colour table entry 0, the automatic colour, so run colours are numbered
  // from 1 (hence the +1 below).
  out += "}\r\n{\\colortbl;";
  // Colour 0x0000FF is written as \red255\green0\blue0.
  for (int c : colors) {
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
           std::to_string((c >> 16) & 0xFF) + ";";
  }
  out += "}\r\n\\pard\\plain ";
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    // \par separates paragraphs; none follows the last one.
    if (p > 0) out += "\\par\r\n";
    for (const TRtfRun& run : paragraphs[p].runs) {
      // Empty runs write nothing, though their face and colour were still entered in the tables.
      if (run.text.empty()) continue;
      out += "{\\f" + std::to_string(IndexOf(faces, run.face)) + "\\fs" + std::to_string(run.halfPoints) + "\\cf" +
             std::to_string(IndexOf(colors, run.color) + 1);
      if (run.bold) out += "\\b";
      if (run.italic) out += "\\i";
      if (run.underline) out += "\\ul";
      if (run.strikeOut) out += "\\strike";
      out += ' ';
      AppendText(out, run.text);
      out += '}';
    }
  }
  out += "}\r\n";
  return out;
}

// Every block becomes a paragraph, even an empty one, so blank lines survive.
std::vector<TRtfParagraph> RtfParagraphsOf(const QTextDocument& document, const TRtfDefaults& defaults) {
  std::vector<TRtfParagraph> paragraphs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    TRtfParagraph& paragraph = paragraphs.emplace_back();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      QString text = fragment.text();
      // A line separator within a block becomes "\n", which WriteRtf writes as \line. Object
      // replacement characters (embedded objects) are dropped.
      text.replace(QChar::LineSeparator, QLatin1Char('\n'));
      text.remove(QChar::ObjectReplacementCharacter);
      if (text.isEmpty()) continue;
      const QTextCharFormat format = fragment.charFormat();
      TRtfRun run;
      run.text = platform::FromQString(text);
      run.face = defaults.face;
      const QStringList families = format.fontFamilies().toStringList();
      if (!families.isEmpty() && !families.front().isEmpty()) run.face = platform::FromQString(families.front());
      double points = defaults.points;
      if (format.hasProperty(QTextFormat::FontPointSize)) points = format.fontPointSize();
      else if (format.hasProperty(QTextFormat::FontPixelSize)) points = format.intProperty(QTextFormat::FontPixelSize) * 0.75;
      // Sizes are rounded to half points and clamped to 2–3276 (1 to 1638 points). For example, 12
      // points is written as \fs24.
      run.halfPoints = static_cast<int>(std::clamp(std::lround(points * 2), 2L, 3276L));
      run.color = defaults.color;
      // A foreground brush of style NoBrush carries no colour, so the default colour stays.
      if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        const QColor c = format.foreground().color();
        run.color = c.red() | (c.green() << 8) | (c.blue() << 16);
      }
      // Weights from DemiBold upward count as bold.
      run.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold : defaults.bold;
      run.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : defaults.italic;
      run.underline = format.hasProperty(QTextFormat::TextUnderlineStyle) || format.hasProperty(QTextFormat::FontUnderline)
                          ? format.fontUnderline()
                          : defaults.underline;
      // TRtfDefaults has no strike-out, so it comes straight from the format.
      run.strikeOut = format.fontStrikeOut();
      // Neighbouring fragments that differ only in properties not kept here become one run.
      if (!paragraph.runs.empty() && SameFormat(paragraph.runs.back(), run)) paragraph.runs.back().text += run.text;
      else paragraph.runs.push_back(std::move(run));
    }
  }
  return paragraphs;
}

}  // namespace pino
