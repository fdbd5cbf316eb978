// Key texts and window activation, shared by the key commands and the
// window capture.
//
// A key text is read element by element: a double-byte character is typed
// as text; "+", "^" and "%" hold Shift, Ctrl or Alt for the next element;
// "(" … ")" groups elements (a missing ")" ends at the end of the text);
// "~" is Enter; "{NAME}" or "{NAME COUNT}" presses a named key (or a single
// character) COUNT times; any other character is the key that types it on a
// Japanese 106 keyboard, with Shift held when the character needs it.
// Unknown names and counts that are not numbers send nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/window_list.h"
#include "platform/virtual_keys.h"

namespace pino {

class IEventLoop;

// The key actions of a whole key text.
std::vector<TKeyAction> ParseSendKeys(std::string_view text);

// Finds a top-level window and makes it the foreground window; true when it
// became the foreground window. A window whose title equals `title` (and
// whose class is `className` when one is given) wins; else the first window,
// top first, whose title begins with `title` or matches it as a wildcard
// pattern, or, with an empty title, whose process is `processId`. The
// foreground is polled for about five seconds while events are processed.
bool ActivateWindow(IWindowList& windows, IEventLoop* loop, std::string_view title, std::string_view className,
                    long processId);

// The window ActivateWindow would pick, 0 when none.
uint64_t FindTopWindow(const std::vector<TTopWindow>& windows, std::string_view title, std::string_view className,
                       long processId);

}  // namespace pino
