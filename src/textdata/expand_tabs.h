// Tab expansion and line-break normalisation of a Shift_JIS text, as the
// message box, the printing commands and text drawing lay text out.
#pragma once

#include <string>
#include <string_view>

namespace pino {

// Walks the text with a column counter from 0: a double-byte character is
// copied whole and counts two columns; a TAB becomes spaces up to the next
// multiple of tabWidth; CR, LF and CR LF each become one CR LF and reset the
// column; any other byte is copied and counts one. A tab width below 1 counts
// as 1 (each tab one space). A lead byte at the very end is copied alone.
std::string ExpandTabs(std::string_view text, int tabWidth);

}  // namespace pino
