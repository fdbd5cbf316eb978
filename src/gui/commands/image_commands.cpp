// Image commands: saving a picture, capturing a window, copying between
// images (whole or a rectangle), the bit depth of an image, icons of
// executables, resizing an image part and the readable formats.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/errors.h"
#include "core/event_loop.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/services.h"
#include "core/source_conv.h"
#include "core/window_list.h"
#include "gui/bitmap.h"
#include "gui/canvas.h"
#include "gui/commands/commands.h"
#include "gui/commands/part_args.h"
#include "gui/main_window.h"
#include "gui/model/dib_files.h"
#include "gui/model/smooth_stretch.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "gui/picture_files.h"
#include "platform/qt/qt_text.h"
#include "textdata/number_text.h"
#include "textdata/paths.h"

namespace pino {

namespace {

const std::string& CommandName(TfrmPino& frm) {
  static const std::string none;
  return frm.currentCommand ? frm.currentCommand->name : none;
}

EPino ArgumentError(TfrmPino& frm) {
  return EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)));
}

void ProcessEvents(TfrmPino& frm) {
  if (frm.loop) frm.loop->ProcessPendingEvents();
  else QCoreApplication::processEvents();
}

// A picture resized with smoothing; empty for a size below 1.
QImage Stretched(const QImage& source, int width, int height) {
  const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
  return ImageOf(SmoothStretched(PixelsOf(rgb), width, height));
}

// イメージ保存
void CmdSaveImage(TfrmPino& frm) {
  const std::string part = frm.PopArgText();
  const std::string file = frm.GetArgStr();
  SavePartImage(frm, part, file, true);
}

// The client area of one of the runtime's own windows with that title.
bool GrabOwnWindow(TfrmPino& frm, const QString& title, QImage& shot) {
  // Only visible top-level widgets of this process with exactly the given title are matched, and
  // the first match is used; with none, the caller goes on to other windows.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowTitle() != title) continue;
    // The window is raised and activated and pending events are run before the grab, so the shot
    // is taken after it has come to the front.
    w->raise();
    w->activateWindow();
    ProcessEvents(frm);
    shot = w->grab().toImage();
    return true;
  }
  return false;
}

// 窓キャプチャー
void CmdCaptureWindow(TfrmPino& frm) {
  // The omission flag is read before any argument is taken, so it reflects the state at command
  // entry and not after the reads below.
  const bool omitted = frm.base.omittedArgument;
  const std::string title = frm.GetArgStr();
  std::string target = frm.PopArgText();
  // An omitted target that reads "それ" sends the shot to the main window's canvas.
  if (target == "それ" && omitted) target = "母艦";
  TCanvas* canvas = GetPartCanvas(frm, target);
  // A target without a canvas is an error raised before anything is captured.
  if (!canvas) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"が特定できません。", RawLiteralText(target)));
  QImage shot;
  QScreen* screen = QGuiApplication::primaryScreen();
  // The title "デスクトップ" captures the whole primary screen through grabWindow(0); with no primary
  // screen the shot stays null and nothing is drawn.
  if (title == "デスクトップ") {
    if (screen) shot = screen->grabWindow(0).toImage();
  } else if (!GrabOwnWindow(frm, platform::ToQString(title), shot)) {
    // Another program's window: brought to the front, then taken from the
    // screen.
    IPinoServices* services = frm.base.services;
    // With no services, or when activation fails, the command ends quietly with no drawing and no
    // repaint.
    if (!services || !services->ActivateWindow(title, "", 0)) return;
    // The 300 ms pause gives the activated window time to come to the front before the foreground
    // window is asked for.
    if (frm.loop) frm.loop->Wait(300);
    else QThread::msleep(300);
    ProcessEvents(frm);
    // An id of 0 (no window list, or no foreground window) leaves the shot null.
    const uint64_t id = frm.windowList ? frm.windowList->ForegroundWindow() : 0;
    if (screen && id) shot = screen->grabWindow(static_cast<WId>(id)).toImage();
  }
  // A null shot leaves the canvas untouched, but events are still processed and the main window is
  // still repainted below.
  if (!shot.isNull()) {
    QImage& surface = canvas->Surface();
    QPainter painter(&surface);
    // Source mode replaces pixels, alpha included, instead of blending. The shot is drawn unscaled
    // at 0,0, so a larger shot is clipped and a smaller one leaves the rest of the surface as it
    // was.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, shot.convertToFormat(surface.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                            : QImage::Format_RGB32));
    painter.end();
    canvas->Changed();
  }
  ProcessEvents(frm);
  PartLayerOf(frm).MainWindow()->update();
}

// イメージコピー
void CmdCopyImage(TfrmPino& frm) {
  // Arguments are popped in reverse order: rectangle, then destination, then source.
  const TPinoRect r = frm.ParseRect(frm.PopArgText());
  const std::string destination = frm.PopArgText();
  const std::string source = frm.PopArgText();
  QWidget* sourceView = GetPartBitmapView(frm, source);
  TCanvas* canvas = GetPartCanvas(frm, destination);
  auto* view = dynamic_cast<TImageView*>(sourceView);
  // A missing view, a missing canvas or an empty picture ends the command without an error.
  if (!view || !canvas || view->Picture().isNull()) return;
  const QImage picture = view->Picture();
  // A rectangle whose right and bottom are both below 1 gives only a position: (10,20,0,0) draws
  // the picture at 10,20 at its own size.
  if (r.right < 1 && r.bottom < 1) {
    canvas->Draw(r.left, r.top, picture);
    return;
  }
  // The differences are taken in long long so that right minus left cannot overflow, e.g. right
  // 2147483647 with left -10.
  const long long w = static_cast<long long>(r.right) - r.left, h = static_cast<long long>(r.bottom) - r.top;
  // An empty or inverted rectangle draws nothing.
  if (w < 1 || h < 1) return;
  if (w > kMaxDibSide || h > kMaxDibSide) throw std::out_of_range("範囲チェックエラー");
  // For (10,10,110,60) the picture is smoothly stretched to 100×50 and drawn at 10,10.
  canvas->Draw(r.left, r.top, Stretched(picture, static_cast<int>(w), static_cast<int>(h)));
}

// The canvas of a part named by a word (イメージ部分コピー).
TCanvas* WordCanvas(TfrmPino& frm, const std::string& text) {
  // Only a word of part kind whose record is still alive counts; any other name raises the
  // not-created error naming the part.
  const std::string name = RawLiteralText(text);
  PHashNode word = frm.base.words.Find(name, false);
  TPartLayer& layer = PartLayerOf(frm);
  TObjNode* record = word && word->kind == kWordPart ? layer.Record(word->id) : nullptr;
  if (!record || !layer.Alive(record)) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", name));
  return CanvasOfPart(layer, *record);
}

// イメージ部分コピー: a rectangle of one canvas into a rectangle of another,
// stretched (without smoothing) when the sizes differ and mirrored when
// one of them is given right to left or bottom to top.
void CmdCopyImagePart(TfrmPino& frm) {
  // Arguments are popped in reverse order: target rectangle, target name, source rectangle, source
  // name.
  TPinoRect to = frm.ParseRect(frm.PopArgText());
  const std::string toName = frm.PopArgText();
  const TPinoRect from = frm.ParseRect(frm.PopArgText());
  const std::string fromName = frm.PopArgText();
  // WordCanvas throws for an unknown part, so the null check below only catches CanvasOfPart
  // returning null.
  TCanvas* target = WordCanvas(frm, toName);
  TCanvas* source = WordCanvas(frm, fromName);
  if (!target || !source) return;
  // A target of right 0 and bottom 0 takes the source's size at its own left and top: from
  // (0,0,50,40), a target of (100,100,0,0) becomes (100,100,150,140).
  if (to.right == 0 && to.bottom == 0) {
    to.right = static_cast<int32_t>(static_cast<long long>(to.left) + from.right - from.left);
    to.bottom = static_cast<int32_t>(static_cast<long long>(to.top) + from.bottom - from.top);
  }
  try {
    // The sizes are kept as signed doubles so they cannot overflow and their signs still show
    // which way each rectangle runs.
    const double sw = static_cast<double>(from.right) - from.left, sh = static_cast<double>(from.bottom) - from.top;
    const double dw = static_cast<double>(to.right) - to.left, dh = static_cast<double>(to.bottom) - to.top;
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
    // A separate copy is taken so that, when source and target are the same canvas, the painter
    // does not read from the image it is writing.
    const QImage picture = source->Surface().copy();
    // normalized() makes the widths positive over the same area, and the direction survives only
    // in the signs used for flipping.
    const QRectF sourceRect = QRectF(from.left, from.top, sw, sh).normalized();
    const QRectF targetRect = QRectF(to.left, to.top, dw, dh).normalized();
    QImage& surface = target->Surface();
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // An axis is mirrored when exactly one side runs backwards on it, so two backward sides cancel
    // out. From (50,0,0,40) to (0,0,50,40) gives sw -50 and dw 50, so flipX is set.
    const bool flipX = (sw < 0) != (dw < 0), flipY = (sh < 0) != (dh < 0);
    if (flipX || flipY) {
      // Scaling about the target's centre mirrors the drawing in place, so it still lands inside
      // targetRect.
      painter.translate(targetRect.center());
      painter.scale(flipX ? -1 : 1, flipY ? -1 : 1);
      painter.translate(-targetRect.center());
    }
    painter.drawImage(targetRect, picture, sourceRect);
    painter.end();
    target->Changed();
  } catch (const std::exception&) {
    // Any standard exception raised while drawing is reported as this command's argument error.
    throw ArgumentError(frm);
  }
}

// 画像ビット数変更
void CmdSetImageBitDepth(TfrmPino& frm) {
  // The depth is truncated toward zero: 24.9 becomes 24.
  const double number = std::trunc(frm.GetArgNum());
  const std::string text = frm.PopArgText();
  std::string name = RawLiteralText(text);
  PHashNode word = frm.base.words.Find(name, false);
  // If the raw name is not a word, the argument is evaluated and its value looked up instead. An
  // evaluation error is ignored, and the raw name is kept for the message.
  if (!word) {
    try {
      name = frm.EvalArgText(text);
    } catch (const std::exception&) {
    }
    word = frm.base.words.Find(name, false);
  }
  TPartLayer& layer = PartLayerOf(frm);
  TObjNode* record = word && word->kind == kWordPart ? layer.Record(word->id) : nullptr;
  TImageView* view = record && layer.Alive(record) ? ImageViewOf(frm, *record) : nullptr;
  if (!view) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", name));
  // The range test comes before the cast, so out-of-range values and NaN (which fails both
  // comparisons) become -1 and are rejected below. For example, 100 gives -1 and then the error.
  const int bits = number >= 0 && number <= 64 ? static_cast<int>(number) : -1;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", CommandName(frm)) +
                FormatNumber(number) + "ビットはサポートしていません。");
  }
  TCanvas& canvas = TCanvas::Of(view);
  QImage& picture = canvas.Surface();
  SetBitmapBits(picture, bits);
  canvas.Changed();
}

// アイコン抽出: the icon of that index in an executable or library (the
// only icon of an icon file).
void CmdExtractIcon(TfrmPino& frm) {
  PHashNode word = frm.GetArgVar(false);
  const double index = std::trunc(frm.GetArgNum());
  const std::string file = frm.GetArgStr();
  if (word->kind != kWordPart)
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、部品ではありません。", word->name));
  TPartLayer& layer = PartLayerOf(frm);
  TObjNode* record = layer.Record(word->id);
  auto* view = record && record->kind == kPartImage ? dynamic_cast<TImageView*>(layer.WidgetOf(record)) : nullptr;
  if (!view) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、部品ではありません。", word->name) + "イメージを指定します。");
  }
  // !(index >= 0) rejects both negatives and NaN; the upper limit is 65535.
  if (!(index >= 0) || index > 65535) throw std::out_of_range("範囲チェックエラー");
  // A file packed with the program is tried first; if that yields an empty path, the search path
  // is used.
  std::string path = ExtractFromPackedFile(frm.base, file);
  if (path.empty()) path = FindFileInSearchPath(frm.base, file);
  std::ifstream in(OsPath(path), std::ios::binary);
  if (!in) throw EPino(FormatErrorMsg(frm.base, "画像ファイル\"%s\"が読込めません。", file));
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    TIconImage icon;
    std::vector<uint8_t> image;
    // The leading bytes 00 00 01 00 mark an icon file, which is decoded whole, but only for index
    // 0. Any other index sends the bytes to ExtractPeIcon.
    if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0 && index == 0) {
      icon = DecodeIconFile(bytes.data(), bytes.size());
    } else if (ExtractPeIcon(bytes.data(), bytes.size(), static_cast<int>(index), image)) {
      icon = DecodeIconImage(image.data(), image.size());
    } else {
      throw std::runtime_error("\"" + path + "\"に、アイコンがありません。");
    }
    view->SetPicture(IconPicture(icon));
  } catch (const EPino&) {
    throw;
  } catch (const std::exception& e) {
    throw EPino(FormatErrorMsg(frm.base, "画像ファイル\"%s\"が読込めません。", file) + e.what());
  }
}

// イメージサイズ変更
void CmdResizeImage(TfrmPino& frm) {
  const TPinoPoint size = frm.ParsePoint(frm.PopArgText());
  const std::string text = frm.PopArgText();
  // A part that is missing, dead or not an image raises the not-an-image error.
  TObjNode* record = FindLivePart(frm, text);
  TPartLayer& layer = PartLayerOf(frm);
  auto* view = record && record->kind == kPartImage ? dynamic_cast<TImageView*>(layer.WidgetOf(record)) : nullptr;
  if (!view) throw std::runtime_error(RawLiteralText(text) + "はイメージ部品ではありません。");
  // Only the upper bound is checked. Sizes below 1 give an empty stretched picture, and the
  // widget's size is clamped to 0 below.
  if (size.x > kMaxDibSide || size.y > kMaxDibSide) throw std::out_of_range("範囲チェックエラー");
  // What shows in the image at its present size, then stretched.
  QImage current = BlankBitmap(std::max(1, view->width()), std::max(1, view->height()), 0xFFFFFF);
  {
    // The surface is painted onto a blank bitmap of the view's size (at least 1×1), so the stretch
    // starts from what shows at the present size.
    QPainter painter(&current);
    painter.drawImage(0, 0, TCanvas::Of(view).Surface());
  }
  QImage stretched = Stretched(current, size.x, size.y);
  // The 24-bit depth is declared only for a non-empty picture.
  if (!stretched.isNull()) DeclareBitmapBits(stretched, 24);
  view->resize(std::max(0, size.x), std::max(0, size.y));
  view->SetPicture(std::move(stretched));
}

// 画像対応形式取得
void CmdGetImageFormats(TfrmPino& frm) { frm.SetResult(ReadablePictureFormats(), "s"); }

}  // namespace

void RegisterImageCommands(HandlerTable& table) {
  table.Set(132, CmdCaptureWindow);
  table.Set(140, CmdCopyImage);
  table.Set(178, CmdSaveImage);
  table.Set(299, CmdCopyImagePart);
  table.Set(319, CmdSetImageBitDepth);
  table.Set(425, CmdExtractIcon);
  table.Set(515, CmdResizeImage);
  table.Set(531, CmdGetImageFormats);
}

TObjNode* FindLivePart(TfrmPino& frm, const std::string& text) {
  TPartLayer& layer = PartLayerOf(frm);
  layer.MainRecord();
  const auto find = [&](const std::string& name) -> TObjNode* {
    // An empty name never matches a part.
    TObjNode* record = name.empty() ? nullptr : frm.base.parts.FindByName(name);
    return record && layer.Alive(record) ? record : nullptr;
  };
  const std::string name = RawLiteralText(text);
  // The raw name is tried first, then the evaluated text. An evaluation error returns null instead
  // of throwing.
  if (TObjNode* record = find(name)) return record;
  std::string value;
  try {
    value = frm.EvalArgText(text);
  } catch (const std::exception&) {
    return nullptr;
  }
  // An evaluated value equal to the raw name is not looked up a second time.
  return value != name ? find(value) : nullptr;
}

TImageView* ImageViewOf(TfrmPino& frm, TObjNode& record) {
  TPartLayer& layer = PartLayerOf(frm);
  // Record id 0 stands for the main window, whose image comes from the layer.
  if (record.id == 0) return layer.MainImage();
  QWidget* w = layer.WidgetOf(&record);
  if (record.kind == kPartImage) return dynamic_cast<TImageView*>(w);
  // A form gives its image through FormImageOf; any other kind gives null.
  if (record.kind == kPartForm) return FormImageOf(w);
  return nullptr;
}

}  // namespace pino
