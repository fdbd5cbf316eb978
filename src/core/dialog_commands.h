// Dialog commands that need nothing but the dialog host, so they run the same
// with the Qt windows, on the console and in tests.
#pragma once

#include <string>
#include <string_view>

#include "core/pino.h"

namespace pino {

// The longest text 言う shows; a longer one is cut and "..." appended.
inline constexpr size_t kSayMaxBytes = 4095;

// The text 言う shows: cut to at most kSayMaxBytes bytes (never inside a
// double-byte character) followed by "..." when longer, then tabs expanded
// to tabWidth and line breaks made CR LF.
std::string SayText(std::string_view text, int tabWidth);

// 言う (id 12, "?と"): shows the text in the message box; それ is unchanged.
void CmdSay(TfrmPino& pino);

void RegisterDialogCommands(HandlerTable& table);

}  // namespace pino
