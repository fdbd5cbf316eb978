// Menu items as parts: the key texts of their shortcuts.
#pragma once

#include <QKeySequence>

class QAction;
#include <string>
#include <string_view>

namespace pino {

// The shortcut a key text names: any of the modifiers "Shift+", "Ctrl+" and
// "Alt+" in any order, then one key name ("S", "F1", "Del", "PgUp" …),
// letters in any case. A text that names no key gives an empty sequence.
QKeySequence ShortcutOfText(std::string_view text);

// The key text of a shortcut, modifiers in the order Shift+, Ctrl+, Alt+
// ("Shift+Ctrl+F1"); empty for none or a key without a name.
std::string TextOfShortcut(const QKeySequence& shortcut);

// A menu item's caption; "-" makes it a separator (which shows no text).
void SetMenuCaption(QAction* item, const std::string& caption);
std::string MenuCaption(const QAction* item);

}  // namespace pino
