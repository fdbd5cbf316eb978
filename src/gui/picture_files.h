// Pictures in and out of the runtime. LoadPictureFile (declared with the
// bitmaps) is the one loader: packed entries, the clipboard, parts, BMP,
// ICO, JPEG, PNG, MAG, the icons of executables and the picture plug-ins.
// SavePartImage is the one saver, by the file's extension.
//
// An icon picture (アイコン抽出) is a 32-bit image with transparency that
// says it is an icon; written as .ico it keeps its own size and mask.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "gui/model/pixel_view.h"

namespace pino {

class TfrmPino;
class TSpiLib32;
struct TIconImage;

// Writes the picture of an image or form part (a raw name as the script
// gives it) to the clipboard ("クリップボード") or to a file whose extension
// picks the format; with `confirm` the security prompt is asked first.
void SavePartImage(TfrmPino& frm, const std::string& partText, const std::string& fileName, bool confirm);

// The picture plug-ins of the runtime's folder, loaded on first use.
const TSpiLib32& PicturePlugins();
// Loads the plug-ins of another folder instead (tests).
void UsePicturePluginFolder(const std::string& osFolder);

// The patterns of the readable files, as 画像対応形式取得 gives them.
std::string ReadablePictureFormats();

// Views of a 32-bit RGB image and images of pixel buffers.
TConstPixelView PixelsOf(const QImage& rgb32);
QImage ImageOf(const TPixelBuffer& pixels);

// The palette a picture is written with at `bits` (8 or fewer) bits: its
// own colours when they fit, else those of its colour reduction (the image
// is then reduced).
std::vector<TRgb> WritingPalette(QImage& image, int bits);

// An icon of the standard 32 x 32: the bitmap drawn unscaled on white; the
// colour of its bottom-left pixel is transparent (mask 1) and black in the
// colour image.
struct TIconBitmap {
  QImage colour;
  std::vector<uint8_t> mask;
};
TIconBitmap BitmapToIcon(const QImage& bitmap);

// Icon pictures: an icon image with its mask as transparency.
QImage IconPicture(const TIconImage& icon);
bool IsIconPicture(const QImage& image);
// A bitmap the size of the icon, white, with the icon drawn on it.
QImage IconOnWhite(const TIconImage& icon);

}  // namespace pino
