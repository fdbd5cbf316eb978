// The control of the editor part (Tエディタ): the syntax-colouring editor
// with the slots the edit commands call and a signal for every change of its
// text, which the part's change event hears.
#pragma once

#include <QAbstractScrollArea>
#include <memory>

#include "editor/editor.h"

namespace pino {

class TEditorProp;

class TEditorEx : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TEditorEx(QWidget* parent = nullptr);
  ~TEditorEx() override;

  TEditor& Editor() const { return *editor_; }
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

 private:
  std::unique_ptr<TEditor> editor_;
};

}  // namespace pino
