/*
 * Saves a picture of an editor widget, with its bars, marks, quotation colouring, two row marks
 * and a selection, to the file named by the SHOT environment variable; without SHOT the test is
 * skipped.
 */
#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdlib>

#include "editor/widget/editor_widget.h"

using namespace pino;

TEST(Scratch, Shot) {
  const char* out = std::getenv("SHOT");
  if (!out) GTEST_SKIP();
  TEditorWidget w;
  w.resize(640, 360);
  TEditor& ed = w.Editor();
  ed.Leftbar().SetVisible(true);
  ed.Ruler().SetVisible(true);
  ed.Imagebar().SetVisible(true);
  ed.Marks().RetMark().SetVisible(true);
  ed.Marks().EofMark().SetVisible(true);
  ed.Marks().WrapMark().SetVisible(true);
  ed.Marks().Underline().SetVisible(true);
  ed.View().SetQuotation("\"");
  ed.SetLinesText("「こんにちは」と言う。\r\n// comment\r\nx = 123 + 0x1F; \"string\"\r\n\tindent\ttab\r\nＡＢＣ abc 表示\r\n");
  ed.PutRowMark(1, 3);
  ed.PutRowMark(2, 12);
  w.show();
  w.setFocus();
  // The waits let the shown widget process its events and repaint before the grab.
  QTest::qWait(50);
  ed.SetRowCol(2, 4);
  ed.EmSetSel(3, 9);
  QTest::qWait(50);
  // Grabs the whole widget rather than its viewport, so the scroll bars are in the picture too.
  w.grab().save(QString::fromLocal8Bit(out));
}
