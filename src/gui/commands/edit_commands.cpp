// Commands on the text parts beyond their properties: the rich edit's
// selection format and its saving as RTF, and the edit operations undo,
// cut, copy, paste and select-all.
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextCharFormat>
#include <QTextEdit>
#include <stdexcept>

#include "core/drawing_settings.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/services.h"
#include "core/source_conv.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "gui/rtf_writer.h"
#include "platform/qt/qt_text.h"
#include "textdata/paths.h"

namespace pino {

namespace {

const std::string& CommandName(TfrmPino& frm) {
  static const std::string none;
  return frm.currentCommand ? frm.currentCommand->name : none;
}

// The part argument taken as a word, as written (never evaluated): its word
// and its live record; either may be null.
struct PartArgument {
  PHashNode word;
  TObjNode* record = nullptr;
};

PartArgument PopPartWord(TfrmPino& frm) {
  PartArgument part;
  const std::string name = RawLiteralText(frm.PopArgText());
  part.word = name.empty() ? nullptr : frm.base.words.Find(name, false);
  if (part.word && part.word->kind == kWordPart) {
    TPartLayer& layer = PartLayerOf(frm);
    TObjNode* record = layer.Record(part.word->id);
    if (layer.Alive(record)) part.record = record;
  }
  return part;
}

QWidget* WidgetOf(TfrmPino& frm, const TObjNode& record) { return PartLayerOf(frm).WidgetOf(&record); }

// The rich edit a command works on, or the command's own errors.
QTextEdit& RichEditOf(TfrmPino& frm, TObjNode*& recordOut) {
  const PartArgument part = PopPartWord(frm);
  if (!part.word) throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)));
  if (!part.record) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、部品ではありません。", part.word->name));
  auto* rich = part.record->kind == kPartRich ? qobject_cast<QTextEdit*>(WidgetOf(frm, *part.record)) : nullptr;
  if (!rich) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", part.word->name) +
                "リッチエディタ部品を指定してください。");
  }
  recordOut = part.record;
  return *rich;
}

// リッチエディタ選択属性変更: the drawing font's face, colour, size and style
// go into the selection's format (with nothing selected, into the format of
// what is typed next). The face keeps the name the script gave, with the
// installed font that draws it behind it.
void CmdRichSelectionFormat(TfrmPino& frm) {
  TObjNode* record = nullptr;
  QTextEdit& rich = RichEditOf(frm, record);
  const FontSettings settings = ReadFontSettings(frm.base);
  const std::string face = InstalledFontName(settings.font.face);
  const std::string drawn = SubstituteFontFace(face);
  QStringList families{platform::ToQString(face)};
  if (drawn != face) families << platform::ToQString(drawn);
  QTextCharFormat format;
  format.setFontFamilies(families);
  const int c = settings.color;
  format.setForeground(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  if (settings.font.size > 0) format.setFontPointSize(settings.font.size);
  format.setFontWeight(settings.font.bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(settings.font.italic);
  format.setFontUnderline(settings.font.underline);
  format.setFontStrikeOut(false);
  rich.mergeCurrentCharFormat(format);
}

// リッチエディタ保存: the text with its formats as an RTF file, written
// whole under a temporary name beside the file and renamed over it.
void CmdRichSave(TfrmPino& frm) {
  const std::string fileName = frm.GetArgStr();
  TObjNode* record = nullptr;
  QTextEdit& rich = RichEditOf(frm, record);
  if (frm.base.services &&
      frm.base.services->ConfirmFileOperation(fileName, "\"" + fileName + "\"へファイル保存します。よろしいですか？"))
    return;
  TRtfDefaults defaults;
  defaults.face = static_cast<TPartControl*>(record->control)->fontFace;
  const QFont font = rich.font();
  if (font.pointSize() > 0) defaults.points = font.pointSize();
  const QColor text = rich.palette().color(QPalette::Text);
  defaults.color = text.red() | (text.green() << 8) | (text.blue() << 16);
  defaults.bold = font.bold();
  defaults.italic = font.italic();
  defaults.underline = font.underline();
  const std::string rtf = WriteRtf(RtfParagraphsOf(*rich.document(), defaults), defaults);
  QSaveFile file(QString::fromStdString(OsPath(fileName)));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(rtf.data(), static_cast<qint64>(rtf.size())) != static_cast<qint64>(rtf.size()) || !file.commit())
    throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"の、読み込みか書き込みに、失敗しました。", fileName));
}

enum class EditOp { Undo, Cut, Copy, Paste, SelectAll };

template <class Edit>
void Apply(Edit* edit, EditOp op) {
  switch (op) {
    case EditOp::Undo: edit->undo(); break;
    case EditOp::Cut: edit->cut(); break;
    case EditOp::Copy: edit->copy(); break;
    case EditOp::Paste: edit->paste(); break;
    case EditOp::SelectAll: edit->selectAll(); break;
  }
}

// The control's own operation; the clipboard is the one the clipboard
// commands read and write.
void RunEditOp(TfrmPino& frm, EditOp op) {
  const PartArgument part = PopPartWord(frm);
  if (!part.record) throw std::runtime_error("引数に部品名を指定してください。");
  QWidget* w = WidgetOf(frm, *part.record);
  switch (part.record->kind) {
    case kPartEdit:
      if (auto* e = qobject_cast<QLineEdit*>(w)) Apply(e, op);
      return;
    case kPartMemo:
      if (auto* m = qobject_cast<QPlainTextEdit*>(w)) Apply(m, op);
      return;
    case kPartRich:
      if (auto* r = qobject_cast<QTextEdit*>(w)) Apply(r, op);
      return;
    case kPartEditor: {
      // The editor control's own slot of that name; the plain stand-in the
      // part has until that control is placed has none and does nothing.
      static const char* const kSlots[] = {"undo()", "cut()", "copy()", "paste()", "selectAll()"};
      const char* slot = kSlots[static_cast<int>(op)];
      if (w && w->metaObject()->indexOfSlot(slot) >= 0) {
        const std::string name(slot, std::string_view(slot).find('('));
        QMetaObject::invokeMethod(w, name.c_str(), Qt::DirectConnection);
      }
      return;
    }
    default:
      throw std::runtime_error(std::string(PartKindWord(part.record->kind)) + "では、使えない命令");
  }
}

// 元に戻す実行
void CmdUndo(TfrmPino& frm) { RunEditOp(frm, EditOp::Undo); }
// 選択文字列切り取り
void CmdCutSelection(TfrmPino& frm) { RunEditOp(frm, EditOp::Cut); }
// 選択文字列コピー
void CmdCopySelection(TfrmPino& frm) { RunEditOp(frm, EditOp::Copy); }
// 選択文字列貼り付け
void CmdPaste(TfrmPino& frm) { RunEditOp(frm, EditOp::Paste); }
// 全て選択を実行
void CmdSelectAll(TfrmPino& frm) { RunEditOp(frm, EditOp::SelectAll); }

}  // namespace

void RegisterEditCommands(HandlerTable& table) {
  table.Set(463, CmdRichSelectionFormat);
  table.Set(482, CmdRichSave);
  table.Set(509, CmdUndo);
  table.Set(510, CmdCutSelection);
  table.Set(511, CmdCopySelection);
  table.Set(512, CmdPaste);
  table.Set(513, CmdSelectAll);
}

}  // namespace pino
