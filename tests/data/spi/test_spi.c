/* A picture plug-in for the loader's tests, built in three variants:
 *   SPI_GOOD     reads the made-up format "PINOPIC": the 7 letters, a flag
 *                byte (1 = give the rows top-down, 2 = claim twice the
 *                height the rows hold), width and height (32-bit little
 *                endian), then red, green, blue for each pixel, rows from
 *                the top.
 *   SPI_ARCHIVE  says it is an archive plug-in ("00AM").
 *   SPI_FAIL     accepts "PINOFAIL" and then fails.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(SPI_GOOD)
static void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
static uint32_t Get32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}
#endif

int32_t GetPluginInfo(int32_t infoNo, char* buf, int32_t bufLen) {
  static const char* const good[] = {"00IN", "Test picture plug-in", " *.pic;*.Pi2 ", "Test pictures"};
  static const char* const archive[] = {"00AM", "Test archive plug-in", "*.arc", "Test archives"};
  static const char* const fail[] = {"00IN", "Failing plug-in", "*.pfl", "Failing pictures"};
#if defined(SPI_GOOD)
  const char* const* info = good;
#elif defined(SPI_ARCHIVE)
  const char* const* info = archive;
#else
  const char* const* info = fail;
#endif
  (void)good;
  (void)archive;
  (void)fail;
  if (infoNo < 0 || infoNo > 3) return 0;
  strncpy(buf, info[infoNo], (size_t)bufLen);
  return (int32_t)strlen(buf);
}

int32_t IsSupported(const char* fileName, const void* data) {
  (void)fileName;
#if defined(SPI_FAIL)
  return memcmp(data, "PINOFAIL", 8) == 0;
#else
  return memcmp(data, "PINOPIC", 7) == 0;
#endif
}

int32_t GetPictureInfo(void) { return 0; }
int32_t GetPreview(void) { return 0; }
int32_t ConfigurationDlg(void) { return 0; }

int32_t GetPicture(const char* data, int32_t length, uint32_t flag, void** info, void** bits, void* progress,
                   int32_t userData) {
  (void)progress;
  (void)userData;
#if !defined(SPI_GOOD)
  (void)data;
  (void)length;
  (void)flag;
  (void)info;
  (void)bits;
  return 2;
#else
  const unsigned char* in = (const unsigned char*)data;
  if (flag != 1 || length < 16) return 1;
  const int topDown = in[7] & 1, lie = in[7] & 2;
  const uint32_t w = Get32(in + 8), h = Get32(in + 12);
  if (w == 0 || h == 0 || w > 4096 || h > 4096 || (uint32_t)length < 16 + w * h * 3) return 1;
  const uint32_t rowBytes = (w * 3 + 3) & ~3u;
  unsigned char* header = calloc(1, 40);
  unsigned char* rows = calloc(h, rowBytes);
  Put32(header, 40);
  Put32(header + 4, w);
  Put32(header + 8, topDown ? (uint32_t)-(int32_t)h : (lie ? 2 * h : h));
  header[12] = 1;
  header[14] = 24;
  for (uint32_t y = 0; y < h; ++y) {
    unsigned char* row = rows + rowBytes * (topDown ? y : h - 1 - y);
    for (uint32_t x = 0; x < w; ++x) {
      const unsigned char* p = in + 16 + (y * w + x) * 3;
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
    }
  }
  *info = header;
  *bits = rows;
  return 0;
#endif
}
