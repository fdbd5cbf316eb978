// Small pieces every dialog form uses: its designed font, the script's
// drawing font, centring on the screen, the caption, the IME state and the
// file dialog filter in Qt's form.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <string>

#include "core/dialog_host.h"

class QWidget;

namespace pino {

// The font the forms are designed with: "ＭＳ Ｐゴシック", 12 pixels.
QFont DialogFormFont();

// Gives `w` the script's drawing font and colour, or, when the request
// names no font, its designed font and the inherited colours.
void ApplyDialogFont(QWidget* w, const DialogFont& font, const QFont& designed);

// The form's caption: the application title, or its own caption when no
// title is given.
void SetDialogCaption(QWidget* w, const std::string& title, const std::string& designed);

// Places the window in the middle of its screen.
void CentreOnScreen(QWidget* w);

// Screen height (pixels) of the screen the window is on.
int ScreenHeight(const QWidget* w);

// The IME state of an input field; kept in the property "imeMode" (the
// ImeMode number) and given to the input method as a hint.
void ApplyImeMode(QWidget* w, ImeMode mode);

// "desc|pattern|desc|pattern" as Qt's name filters "desc (pattern)".
QStringList ToQtNameFilters(const std::string& filter);

}  // namespace pino
