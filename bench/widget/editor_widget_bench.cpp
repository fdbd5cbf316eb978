// The editor widget beside QScintilla's Qt 6 widget, offscreen, on the
// store benchmark's text (10 MB of generated Shift_JIS): load it with the
// wrap at 80 columns (character wrap in a widget 80 cells wide for
// QScintilla), go to the end and paint the last screen, then type 10,000
// single characters at rows spread over the text. Each step prints both
// times and their ratio (ours / QScintilla).
#include <time.h>

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/widget/editor_widget.h"
#include "platform/qt/qt_text.h"
#include "../editor_bench_text.h"

using namespace pino;

namespace {

// <chrono> cannot be used: it holds a "µs" literal that has no CP932 form
// under the project's execution character set.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void Report(const char* step, double ours, double peer) {
  std::printf("%-44s %10.1f ms  QScintilla %10.1f ms  ratio %.2f\n", step, ours, peer, peer > 0 ? ours / peer : 0.0);
}

constexpr int kInserts = 10000;
// QScintilla re-wraps around every caret move in a wrapped text (tens of
// milliseconds each here): it types this many, scaled to kInserts.
constexpr int kPeerInserts = 200;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string text = bench::GenerateEditorText(10u << 20);
  const QString qtext = platform::ToQString(text);

  // --- Ours ---
  TEditorWidget ours;
  TEditor& ed = ours.Editor();
  ed.View().SetCommenter("'");
  ed.View().SetQuotation("\"");
  ed.WrapOption().SetWrapByte(80);
  ed.SetWordWrap(true);
  // 80 cells of text beside the bars and the scroll bar.
  ours.resize(ed.TextLeft() + 84 * ed.ColWidth() + ours.verticalScrollBar()->sizeHint().width(), 600);
  ours.show();
  QApplication::processEvents();

  double t0 = NowMs();
  ed.SetLinesText(text);
  QApplication::processEvents();
  const double oursLoad = NowMs() - t0;

  t0 = NowMs();
  ed.KeyDown(VK_END, ssCtrl);
  ours.viewport()->repaint();
  const double oursEnd = NowMs() - t0;

  t0 = NowMs();
  for (int i = 0; i < kInserts; ++i) {
    const int row = static_cast<int>((static_cast<long long>(i) * 7919 * 31 + i * 13) % ed.RowCount());
    ed.SetRowCol(row, 3);
    ed.KeyPress("x");
  }
  ours.viewport()->repaint();
  const double oursType = NowMs() - t0;
  std::printf("ours: %d rows\n", ed.RowCount());

  // --- QScintilla ---
  QsciScintilla peer;
  peer.setUtf8(true);
  peer.setFont(ours.TextFont());
  peer.setWrapMode(QsciScintilla::WrapCharacter);
  peer.setMarginWidth(0, 0);
  peer.setMarginWidth(1, 0);
  peer.resize(QFontMetrics(ours.TextFont()).horizontalAdvance(QString(80, QLatin1Char('x'))) +
                  peer.verticalScrollBar()->sizeHint().width() + 8,
              600);
  peer.show();
  QApplication::processEvents();

  t0 = NowMs();
  peer.setText(qtext);
  QApplication::processEvents();
  const double peerLoad = NowMs() - t0;

  t0 = NowMs();
  peer.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  peer.viewport()->repaint();
  const double peerEnd = NowMs() - t0;

  t0 = NowMs();
  for (int i = 0; i < kPeerInserts; ++i) {
    const int line = static_cast<int>((static_cast<long long>(i) * 7919 * 31 + i * 13) % peer.lines());
    peer.setCursorPosition(line, 3);
    peer.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1, "x");
  }
  peer.viewport()->repaint();
  const double peerType = (NowMs() - t0) * kInserts / kPeerInserts;

  Report("load 10 MB, wrap at 80", oursLoad, peerLoad);
  Report("go to the end, paint the last screen", oursEnd, peerEnd);
  Report("10,000 single-character inserts", oursType, peerType);
  std::printf("(QScintilla typed %d of them; its time is scaled to %d)\n", kPeerInserts, kInserts);
  return 0;
}
