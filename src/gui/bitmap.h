// Bitmaps: a QImage in 32-bit RGB that carries a declared pixel format
// (bits per pixel). At 8 bits or less its colours are reduced to a palette
// of our own, chosen the same way every time, so the image commands and the
// codecs that read the pixels back get exact results.
#pragma once

#include <QImage>
#include <string>

namespace pino {

class TfrmPino;

// Colour numbers: red in bits 0-7, green 8-15, blue 16-23.
inline QRgb RgbOfColorNumber(int color) {
  return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
inline int ColorNumberOf(QRgb rgb) { return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16); }

// The declared bits per pixel of a bitmap (1, 4, 8, 15, 16, 24 or 32); 0
// for a bitmap that never had one (the device format).
int BitmapBits(const QImage& image);
// Declares the format; the image becomes 32-bit RGB, and at 8 bits or less
// its colours are reduced (ReduceColors).
void SetBitmapBits(QImage& image, int bits);
// Declares the format of an image whose colours already fit it (a decoded
// file), without reducing them.
void DeclareBitmapBits(QImage& image, int bits);

// Reduces the colours of a 32-bit RGB image for a format of `bits` bits:
// 1 bit black and white (by luminance), 4 bits the 16 VGA colours, 8 bits the
// image's own colours when they are 256 or fewer, else a 6 x 6 x 6 cube with
// 40 greys. Each pixel takes the nearest palette colour (squared distance,
// the first of equals). Other formats are left as they are.
void ReduceColors(QImage& image, int bits);

// A new bitmap of the given size in one colour (a colour number); raises
// EOutOfMemory when it cannot be made.
QImage BlankBitmap(int width, int height, int color);

// Qt answers a picture it cannot allocate with a null image: raises
// EOutOfMemory for one that should have pixels, so a size a script gave never
// leads to writing into a picture that does not exist.
void RequirePicture(const QImage& image);
// A new picture of that size and format, or EOutOfMemory.
QImage NewPicture(int width, int height, QImage::Format format);

// Loads a picture (a packed entry, a file on the search path, the
// clipboard's picture for "クリップボード", or the picture of an image or form
// part named without an extension) as a 32-bit RGB bitmap; raises the
// loader's errors. An empty image for a clipboard without a picture and for
// a name that is no part. Built in picture_files.cpp.
QImage LoadPictureFile(TfrmPino& frm, const std::string& name);

}  // namespace pino
