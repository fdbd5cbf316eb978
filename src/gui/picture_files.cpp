/*
 * Turns the names a script gives into pictures, and writes the pictures of image parts back out.
 * LoadPictureFile first resolves a name through the packed file. It then picks a source: the
 * clipboard name, a part when there is no extension, or a file on the search path whose lowercased
 * extension picks a reader. Reader failures come back as one EPino message naming the file.
 * SavePartImage goes the other way, choosing the format by extension and going through
 * WritingPalette and the encoders. It writes through QSaveFile, so a failed write leaves no
 * partial file. The plug-in set lives in one static slot shared by PicturePlugins and
 * UsePicturePluginFolder.
 */
#include "gui/picture_files.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/services.h"
#include "core/source_conv.h"
#include "gui/bitmap.h"
#include "gui/canvas.h"
#include "gui/main_window.h"
#include "gui/model/dib_files.h"
#include "gui/model/mag_image.h"
#include "gui/model/spi_plugins.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_widgets.h"
#include "platform/qt/qt_text.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// A file name equal to this reads from, or writes to, the system clipboard instead of a file.
constexpr const char* kClipboardName = "クリップボード";
// Text key set to "1" on icon pictures; IsIconPicture checks it so that saving as .ico keeps the
// icon's own size and mask.
constexpr const char* kIconKey = "pinoIcon";
// Side of the square icon that BitmapToIcon makes; larger bitmaps are cut off, not scaled.
constexpr int kIconSize = 32;

// A failure that is a file that cannot be opened: the loader's message then
// carries nothing after its first line.
struct ECannotOpen {};

// Holds the plug-in set for the process: built lazily by PicturePlugins, or replaced whole by
// UsePicturePluginFolder.
std::unique_ptr<TSpiLib32>& PluginSlot() {
  static std::unique_ptr<TSpiLib32> plugins;
  return plugins;
}

// Lowercases only A to Z, so checks such as ".BMP" against ".bmp" match while multibyte bytes are
// left untouched.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Reads the whole file; an open or read failure throws ECannotOpen so the caller reports only the
// short cannot-read message.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(OsPath(path), std::ios::binary);
  if (!in) throw ECannotOpen();
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching end of file is the normal end here; only a stream breakdown (badbit) counts as a
  // failure.
  if (in.bad()) throw ECannotOpen();
  return bytes;
}

// Thrown as std::runtime_error so LoadPictureFile appends this text after its own cannot-read
// message.
[[noreturn]] void BrokenPicture(const std::string& path) {
  throw std::runtime_error("\"" + path + "\"は、画像として正しくありません。");
}

// An image without transparency: what is transparent shows white.
QImage Flattened(const QImage& image) {
  // Opaque images are only converted; with alpha the picture is painted over a white fill, so
  // alpha 0 becomes white and partial alpha a mix with white.
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  painter.end();
  return flat;
}

// A picture through one of Qt's readers, its transparency on white.
QImage ReadWithQt(const std::string& path, const char* format) {
  QImageReader reader(QString::fromStdString(OsPath(path)), format);
  // Orientation tags are ignored, so pixels come out as stored.
  reader.setAutoTransform(false);
  // The header size is checked before decoding, so an oversized picture is refused as broken
  // without being decoded; an unreadable header gives an invalid size of -1 and is left to read()
  // to report.
  const QSize size = reader.size();
  if (size.width() > kMaxDibSide || size.height() > kMaxDibSide) BrokenPicture(path);
  QImage image = reader.read();
  if (image.isNull()) {
    // Only missing-file and device errors count as cannot-open; any other decode failure is
    // reported as a broken picture.
    if (reader.error() == QImageReader::FileNotFoundError || reader.error() == QImageReader::DeviceError)
      throw ECannotOpen();
    BrokenPicture(path);
  }
  return Flattened(image);
}

// The depth a .bmp file declares.
int BmpBits(const std::string& path) {
  // The bit count is the 16-bit little-endian field at byte 28, e.g. bytes 08 00 give 8.
  unsigned char head[30] = {};
  std::ifstream in(OsPath(path), std::ios::binary);
  // A file too short for the header, or any depth outside 1, 4, 8, 16, 24 and 32, is taken as 24.
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 24;
  const int bits = head[28] | (head[29] << 8);
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 ? bits : 24;
}

// Expands the MAG palette indices into RGB32 pixels and records the file's depth on the image, so
// a later save can reuse it.
QImage ReadMag(const std::string& path) {
  TMagImage mag;
  mag.Load(ReadBytes(path));
  QImage image(mag.Width(), mag.Height(), QImage::Format_RGB32);
  const std::vector<TRgb>& palette = mag.Palette();
  const std::vector<uint8_t>& indices = mag.Indices();
  for (int y = 0; y < mag.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < mag.Width(); ++x) {
      // Indices are row-major: pixel (x, y) is entry y*width+x, widened to size_t before
      // multiplying.
      const TRgb c = palette[indices[static_cast<size_t>(y) * mag.Width() + x]];
      row[x] = qRgb(c.r, c.g, c.b);
    }
  }
  DeclareBitmapBits(image, mag.Bits());
  return image;
}

QImage ReadIconFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return IconOnWhite(DecodeIconFile(bytes.data(), bytes.size()));
}

// Takes the icon at index 0 in the executable; when none is found the error names the file.
QImage ReadExeIcon(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<uint8_t> image;
  if (!ExtractPeIcon(bytes.data(), bytes.size(), 0, image))
    throw std::runtime_error("\"" + path + "\"に、アイコンがありません。");
  return IconOnWhite(DecodeIconImage(image.data(), image.size()));
}

// The extension is checked first so an unknown format gets its own message; a load error appends a
// different text after the same head.
QImage ReadWithPlugin(const std::string& path) {
  const TSpiLib32& plugins = PicturePlugins();
  const std::string head = "\"" + path + "\"が読込めません。";
  if (!plugins.IsSupportedExt(path)) throw std::runtime_error(head + "未対応のファイル形式です。");
  TPixelBuffer picture;
  if (plugins.LoadFromFile(OsPath(path), picture) != TSpiLib32::TResult::Loaded)
    throw std::runtime_error(head + "Susie PlugInの読み込みエラー。");
  return ImageOf(picture);
}

QImage ClipboardPicture() {
  // Without a GUI application there is no clipboard, and an empty image is returned rather than an
  // error.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QImage();
  const QImage image = QGuiApplication::clipboard()->image();
  return image.isNull() ? QImage() : Flattened(image);
}

// ARGB32 of an icon: transparent pixels white with alpha 0.
QImage IconArgb(const TIconImage& icon) {
  // PNG-compressed icons are thresholded at alpha 128: below becomes fully transparent white, the
  // rest fully opaque, so only two alpha levels remain, as with a mask.
  if (!icon.png.empty()) {
    QImage png = QImage::fromData(icon.png.data(), static_cast<int>(icon.png.size()), "PNG");
    if (png.isNull()) throw std::runtime_error("アイコンの画像が壊れています。");
    png = png.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < png.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(png.scanLine(y));
      for (int x = 0; x < png.width(); ++x)
        if (qAlpha(row[x]) < 128) row[x] = 0x00FFFFFFu;
        else row[x] |= 0xFF000000u;
    }
    return png;
  }
  const TPixelBuffer& p = icon.pixels;
  QImage image(p.Width(), p.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < p.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < p.Width(); ++x) {
      const uint8_t* px = p.Pixel(x, y);
      // Other icons use the separate mask, row-major, where nonzero means transparent; colour
      // bytes are read in B, G, R order.
      const bool transparent = icon.mask[static_cast<size_t>(y) * p.Width() + x] != 0;
      row[x] = transparent ? 0x00FFFFFFu : qRgb(px[2], px[1], px[0]);
    }
  }
  return image;
}

// The picture of an image or form part for writing, and its view.
TImageView* PartImageView(TfrmPino& frm, const std::string& partText) {
  // Record id 0 is the main image; image parts give their widget's view, and form parts give their
  // image view.
  TObjNode& record = PartByArgument(frm, partText);
  TPartLayer& layer = PartLayerOf(frm);
  if (record.id == 0) return layer.MainImage();
  QWidget* w = layer.WidgetOf(&record);
  // dynamic_cast gives null when the widget is not an image view; SavePartImage then reports the
  // part as not created.
  if (record.kind == kPartImage) return dynamic_cast<TImageView*>(w);
  if (record.kind == kPartForm) {
    QWidget* form = layer.FormWidget(record);
    TImageView* img = FormImageOf(form);
    // Brought to the form's size before its surface is read.
    if (img) ResizeFormImage(form, img);
    return img;
  }
  // Any other kind of part is an error naming the part.
  throw EPino(FormatErrorMsg(frm.base, "\"%s\"はイメージではありません。", record.name));
}

// Writes a file whole or not at all; `write` fills the device and says
// whether it could.
void WriteFile(TfrmPino& frm, const std::string& name, const std::function<bool(QIODevice&)>& write) {
  // QSaveFile writes to a temporary and renames on commit, so an open, write or commit failure
  // leaves any existing file as it was; all three give the same error.
  QSaveFile file(QString::fromStdString(OsPath(name)));
  if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit())
    throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"の、読み込みか書き込みに、失敗しました。", name));
}

void WriteBytes(TfrmPino& frm, const std::string& name, const std::vector<uint8_t>& bytes) {
  // Succeeds only when every byte is written.
  WriteFile(frm, name, [&](QIODevice& device) {
    return device.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
  });
}

// Through Qt's writers; the image's texts (our own keys among them) stay
// out of the file.
void WriteWithQt(TfrmPino& frm, const std::string& name, const QImage& withTexts, const char* format, int quality) {
  // A second QImage over the same pixel buffer, without the source's texts (the icon key among
  // them), so the writer cannot store them; it must not outlive withTexts.
  const QImage image =
      QImage(withTexts.constBits(), withTexts.width(), withTexts.height(), withTexts.bytesPerLine(), withTexts.format());
  WriteFile(frm, name, [&](QIODevice& device) {
    QImageWriter writer(&device, format);
    // A quality of 0 or less keeps the writer's default; PNG saving passes -1.
    if (quality > 0) writer.setQuality(quality);
    return writer.write(image);
  });
}

std::vector<uint8_t> EncodeMag(QImage image) {
  // MAG holds only 4 or 8 bits: an undeclared depth (0) and anything above 8 become 8, and 1
  // becomes 4, e.g. a 24-bit picture is saved at 8 bits.
  int bits = BitmapBits(image);
  if (bits == 0) bits = 8;
  if (bits == 1) bits = 4;
  if (bits != 4 && bits != 8) bits = 8;
  image = image.convertToFormat(QImage::Format_RGB32);
  // May reduce the image's colours in place until the palette fits; the indices are then taken
  // from the reduced pixels.
  const std::vector<TRgb> palette = WritingPalette(image, bits);
  TMagImage mag;
  mag.Assign(image.width(), image.height(), bits, palette, PaletteIndices(PixelsOf(image), palette));
  return mag.Save();
}

std::vector<uint8_t> EncodeIconOf(const QImage& picture, int viewBits) {
  // Icon pictures keep their own size: pixels under alpha 128 become mask 1 and black, the rest
  // become opaque. Other pictures go through the 32 x 32 BitmapToIcon.
  if (IsIconPicture(picture)) {
    QImage colour = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint8_t> mask(static_cast<size_t>(colour.width()) * colour.height());
    for (int y = 0; y < colour.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(colour.scanLine(y));
      for (int x = 0; x < colour.width(); ++x) {
        mask[static_cast<size_t>(y) * colour.width() + x] = qAlpha(row[x]) < 128;
        row[x] = qAlpha(row[x]) < 128 ? qRgb(0, 0, 0) : (row[x] | 0xFF000000u);
      }
    }
    // An icon stores each side in one byte, so a side over 255 is a range error.
    if (colour.width() > 255 || colour.height() > 255) throw std::out_of_range("範囲チェックエラー");
    QImage rgb = colour.convertToFormat(QImage::Format_RGB32);
    const std::vector<TRgb> palette = WritingPalette(rgb, 8);
    return EncodeIcon(PixelsOf(rgb), mask, 8, palette);
  }
  TIconBitmap icon = BitmapToIcon(picture);
  // Only a declared 4-bit picture is written at 4 bits; every other depth, 24 included, is written
  // at 8.
  const int bits = viewBits == 4 ? 4 : 8;
  const std::vector<TRgb> palette = WritingPalette(icon.colour, bits);
  return EncodeIcon(PixelsOf(icon.colour), icon.mask, bits, palette);
}

}  // namespace

// A view onto rgb32's own bytes with its row stride; the image must already be RGB32 and must
// outlive the view.
TConstPixelView PixelsOf(const QImage& rgb32) {
  return TConstPixelView(rgb32.constBits(), rgb32.width(), rgb32.height(), rgb32.bytesPerLine());
}

// Pixel buffers hold B, G, R in order; an empty buffer gives a null image.
QImage ImageOf(const TPixelBuffer& pixels) {
  if (pixels.Empty()) return QImage();
  QImage image = NewPicture(pixels.Width(), pixels.Height(), QImage::Format_RGB32);
  for (int y = 0; y < pixels.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < pixels.Width(); ++x) {
      const uint8_t* p = pixels.Pixel(x, y);
      row[x] = qRgb(p[2], p[1], p[0]);
    }
  }
  return image;
}

std::vector<TRgb> WritingPalette(QImage& image, int bits) {
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  // At most 2^bits colours, with bits clamped to 1..8, e.g. 4 bits allows 16.
  const size_t most = size_t{1} << std::clamp(bits, 1, 8);
  // The first pass collects the distinct colours; if there are too many, the image is reduced and
  // a second pass collects again. If that overflows too, an empty palette is returned.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<TRgb> palette;
    std::unordered_set<QRgb> seen;
    bool fits = true;
    for (int y = 0; y < image.height() && fits; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // Alpha is forced to full so that colours differing only in alpha count once.
        const QRgb c = row[x] | 0xFF000000u;
        if (!seen.insert(c).second) continue;
        if (palette.size() == most) {
          fits = false;
          break;
        }
        palette.push_back(TRgb{static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                               static_cast<uint8_t>(qBlue(c))});
      }
    }
    if (fits) return palette;
    ReduceColors(image, bits);
  }
  return {};
}

// The bitmap is drawn at 0,0 without scaling on a white 32 x 32 field, so a smaller bitmap leaves
// white on the right and bottom, and a larger one is cropped.
TIconBitmap BitmapToIcon(const QImage& bitmap) {
  TIconBitmap icon;
  icon.colour = QImage(kIconSize, kIconSize, QImage::Format_RGB32);
  icon.colour.fill(Qt::white);
  if (!bitmap.isNull()) {
    QPainter painter(&icon.colour);
    painter.drawImage(0, 0, bitmap.convertToFormat(QImage::Format_RGB32));
  }
  // The mask is taken from the colour directly, so opaque pixels of any
  // colour (black included) stay opaque.
  const QRgb transparent = icon.colour.pixel(0, kIconSize - 1) | 0xFF000000u;
  // The mask is row-major (y*32+x) and starts all 0, so only the pixels matching the corner colour
  // turn transparent; e.g. a white corner makes every white pixel transparent.
  icon.mask.assign(kIconSize * kIconSize, 0);
  for (int y = 0; y < kIconSize; ++y) {
    auto* row = reinterpret_cast<QRgb*>(icon.colour.scanLine(y));
    for (int x = 0; x < kIconSize; ++x) {
      if ((row[x] | 0xFF000000u) != transparent) continue;
      icon.mask[y * kIconSize + x] = 1;
      row[x] = qRgb(0, 0, 0);
    }
  }
  return icon;
}

// Marks the image with the icon key, so that SavePartImage's .ico branch keeps its size and mask.
QImage IconPicture(const TIconImage& icon) {
  QImage image = IconArgb(icon);
  image.setText(kIconKey, QStringLiteral("1"));
  return image;
}

// An image without alpha is never an icon picture, even when it carries the key.
bool IsIconPicture(const QImage& image) { return image.hasAlphaChannel() && image.text(kIconKey) == "1"; }

QImage IconOnWhite(const TIconImage& icon) {
  const QImage argb = IconArgb(icon);
  QImage image(argb.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawImage(0, 0, argb);
  return image;
}

// The first call builds the set, loading plug-ins from the application's folder only when a Qt
// application exists; otherwise the set stays empty.
const TSpiLib32& PicturePlugins() {
  std::unique_ptr<TSpiLib32>& slot = PluginSlot();
  if (!slot) {
    slot = std::make_unique<TSpiLib32>();
    if (QCoreApplication::instance()) slot->LoadPlugins(QCoreApplication::applicationDirPath().toStdString());
  }
  return *slot;
}

// The new set is fully loaded before it replaces the old one, which is then destroyed; references
// taken earlier from PicturePlugins are no longer valid.
void UsePicturePluginFolder(const std::string& osFolder) {
  auto plugins = std::make_unique<TSpiLib32>();
  plugins->LoadPlugins(osFolder);
  PluginSlot() = std::move(plugins);
}

std::string ReadablePictureFormats() {
  // The fixed patterns come first and the plug-ins' filter text follows; one trailing ';' is then
  // removed.
  std::string text = "*.BMP;*.ICO;*.JPG;*.JPEG;*.PNG;*.MAG;" + PicturePlugins().GetFilterText();
  if (!text.empty() && text.back() == ';') text.pop_back();
  return text;
}

QImage LoadPictureFile(TfrmPino& frm, const std::string& name) {
  // file is the name actually read; name stays unchanged for error messages.
  std::string file = name;
  try {
    // A packed-file entry, when found, is read from its extracted path instead.
    const std::string extracted = ExtractFromPackedFile(frm.base, name);
    if (!extracted.empty()) file = extracted;
    if (file == kClipboardName) return ClipboardPicture();
    // A name without an extension is a part name, converted to half-width first; a part without a
    // picture gives a null image, not an error.
    if (FileExtPart(file).empty()) {
      const std::string partName = ConvTextToHalf(ConvToHalf(), file);
      QImage picture;
      if (!PartPicture(frm, partName, picture) || picture.isNull()) return QImage();
      return Flattened(picture);
    }
    // Other names are looked up on the search path; a name not found there is the cannot-open
    // case.
    const std::string path = FindFileInSearchPath(frm.base, file);
    if (!FileExists(path)) throw ECannotOpen();
    const std::string ext = LowerAscii(FileExtPart(path));
    if (ext == ".bmp") {
      QImage image = ReadWithQt(path, "bmp");
      // The declared depth is recorded so that saving as .bmp again can keep it.
      DeclareBitmapBits(image, BmpBits(path));
      return image;
    }
    if (ext == ".ico") return ReadIconFile(path);
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".png") {
      QImage image = ReadWithQt(path, ext == ".png" ? "png" : "jpeg");
      // JPEG and PNG pictures are recorded as 24-bit, whatever their own depth.
      DeclareBitmapBits(image, 24);
      return image;
    }
    if (ext == ".mag") return ReadMag(path);
    if (ext == ".exe") return ReadExeIcon(path);
    return ReadWithPlugin(path);
  } catch (const ECannotOpen&) {
    throw EPino(FormatErrorMsg(frm.base, "画像ファイル\"%s\"が読込めません。", name));
  } catch (const std::exception& e) {
    throw EPino(FormatErrorMsg(frm.base, "画像ファイル\"%s\"が読込めません。", name) + e.what());
  }
}

void SavePartImage(TfrmPino& frm, const std::string& partText, const std::string& fileName, bool confirm) {
  // A null view means the part has no image view.
  TImageView* view = PartImageView(frm, partText);
  if (!view) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", RawLiteralText(partText)));
  const QImage picture = TCanvas::Of(view).Surface();
  if (fileName == kClipboardName) {
    // Without a GUI application the clipboard write is skipped without error.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::clipboard()->setImage(picture);
    return;
  }
  // When confirmation is asked and ConfirmFileOperation returns true, nothing is saved and no
  // error is raised.
  if (confirm && frm.base.services &&
      frm.base.services->ConfirmFileOperation(fileName, "イメージを\"" + fileName + "\"へ保存します。"))
    return;
  const std::string ext = LowerAscii(FileExtPart(fileName));
  if (ext == ".bmp") {
    QImage image = Flattened(picture);
    // An undeclared depth (0) saves as 24 bits; 8 bits or fewer also needs a palette, which may
    // reduce the image's colours.
    int bits = BitmapBits(picture);
    if (bits == 0) bits = 24;
    const std::vector<TRgb> palette = bits <= 8 ? WritingPalette(image, bits) : std::vector<TRgb>();
    WriteBytes(frm, fileName, EncodeBmp(PixelsOf(image), bits, palette));
  } else if (ext == ".jpg" || ext == ".jpeg") {
    // Quality comes from the held JPEG word (default 100) and is truncated, e.g. 85.7 gives 85; 0
    // or 101 raises a range error before anything is written.
    const PHashNode& word = frm.base.Held(HeldWord::JpegQuality);
    const double quality = std::trunc(TfrmPino::TextToNumber(word ? word->GetValue() : std::string("100")));
    if (!(quality >= 1 && quality <= 100)) throw std::out_of_range("範囲チェックエラー");
    WriteWithQt(frm, fileName, Flattened(picture), "jpeg", static_cast<int>(quality));
  } else if (ext == ".png") {
    WriteWithQt(frm, fileName, Flattened(picture), "png", -1);
  } else if (ext == ".mag") {
    QImage flat = Flattened(picture);
    // The picture's declared depth is carried onto the flattened copy so that EncodeMag can read
    // it.
    DeclareBitmapBits(flat, BitmapBits(picture));
    WriteBytes(frm, fileName, EncodeMag(flat));
  } else if (ext == ".ico") {
    // Uses the unflattened picture, so an icon picture's transparency reaches EncodeIconOf.
    WriteBytes(frm, fileName, EncodeIconOf(picture, BitmapBits(picture)));
  } else {
    // Unknown extensions are an error naming the extension.
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、未対応の画像ファイルです。", ext));
  }
}

}  // namespace pino
