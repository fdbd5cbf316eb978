// A small RTF writer for the rich edit part's saved files: Japanese text in
// Shift_JIS, one font and colour per run, paragraphs. Word processors read
// what it writes with its Japanese text.
#pragma once

#include <string>
#include <vector>

class QTextDocument;

namespace pino {

// A stretch of text in one format. The text is Shift_JIS without paragraph
// ends; "\n" in it is a line break inside the paragraph, "\t" a tab.
struct TRtfRun {
  std::string text;
  std::string face;     // Shift_JIS, as the script named it
  int halfPoints = 24;  // size in half points
  int color = 0;        // colour number: red in bits 0-7, green 8-15, blue 16-23
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

struct TRtfParagraph {
  std::vector<TRtfRun> runs;
};

// What a document shows where its formats leave something unset.
struct TRtfDefaults {
  std::string face;  // Shift_JIS
  int points = 12;
  int color = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// The whole RTF file: "{\rtf1\ansi\ansicpg932\deff0", the font table (the
// default face first, then each face once; faces with Japanese names, the
// Japanese system faces and faces set on Japanese text get \fcharset128),
// the colour table, then each paragraph's runs, paragraphs separated by
// \par. Every byte above 0x7F is written as \'hh, both bytes of a
// double-byte character so (a trail byte may be "\", "{" or "}"), and so
// is every control character but the line break and the tab.
std::string WriteRtf(const std::vector<TRtfParagraph>& paragraphs, const TRtfDefaults& defaults);

// The paragraphs and runs of a rich text document. A run's face is the
// first family of its format (the name the script gave; later families are
// the installed fonts that draw it), else the default.
std::vector<TRtfParagraph> RtfParagraphsOf(const QTextDocument& document, const TRtfDefaults& defaults);

}  // namespace pino
