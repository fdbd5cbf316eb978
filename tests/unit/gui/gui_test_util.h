// Helpers for driving modal dialogs in the offscreen GUI tests.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "core/pino.h"
#include "gui/main_window.h"
#include "platform/qt/qt_text.h"

namespace pino::test {

inline QString S(const std::string& sjis) { return platform::ToQString(sjis); }

// The interpreter with its words and the main window attached, shown at
// 640 x 400, as the runtime has them when a script starts.
inline void AttachMainWindow(TfrmPino& frm, TMainWindow& window) {
  frm.RegisterBuiltinWords();
  frm.windows = &window;
  window.AttachInterpreter(&frm);
  window.resize(640, 400);
  window.show();
}

// Runs `act` on the modal dialog as soon as it is open. A dialog that `act`
// leaves open is a failure and is closed, so no test can hang on it.
inline void OnModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      ADD_FAILURE() << "no modal dialog is open";
      return;
    }
    act(w);
    if (w->isVisible()) {
      ADD_FAILURE() << "the dialog was left open";
      if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
      else
        w->close();
    }
  });
}

// A child by its object name; fails the test when it is missing.
template <class T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << "no child " << name;
  return c;
}

}  // namespace pino::test
