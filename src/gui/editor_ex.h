// The control of the editor part (Tエディタ): the editor widget with the
// slots the edit commands call and a signal for every change of its text,
// which the part's change event hears.
#pragma once

#include "editor/widget/editor_widget.h"

namespace pino {

class TEditorProp;

class TEditorEx : public TEditorWidget {
  Q_OBJECT
 public:
  explicit TEditorEx(QWidget* parent = nullptr);
  ~TEditorEx() override;

  // Gives a settings set to the editor.
  void ApplySettings(const TEditorProp& prop);

 signals:
  void changed();

 public slots:
  void undo();
  void cut();
  void copy();
  void paste();
  void selectAll();
};

}  // namespace pino
