#include "textdata/expand_tabs.h"

#include "textdata/sjis_string.h"

namespace pino {

std::string ExpandTabs(std::string_view text, int tabWidth) {
  if (tabWidth < 1) tabWidth = 1;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  long long column = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(c) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      column += 2;
      i += 2;
    } else if (c == '\t') {
      const long long n = tabWidth - column % tabWidth;
      out.append(static_cast<size_t>(n), ' ');
      column += n;
      ++i;
    } else if (c == '\r' || c == '\n') {
      // One line break is CR, LF or CR LF. Only an LF right after a CR
      // belongs to it, so LF LF and CR CR stay two (blank lines survive).
      out += "\r\n";
      ++i;
      if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
      column = 0;
    } else {
      out += static_cast<char>(c);
      ++column;
      ++i;
    }
  }
  return out;
}

}  // namespace pino
