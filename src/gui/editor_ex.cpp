/*
 * Wraps the editor widget: the editor's change callback emits changed(), and each edit slot
 * forwards to the editor.
 */
#include "gui/editor_ex.h"

#include "editor/editor_prop.h"

namespace pino {

TEditorEx::TEditorEx(QWidget* parent) : TEditorWidget(parent) {
  Editor().OnChange = [this](TEditor&) { emit changed(); };
}

// Clears the callback so the editor no longer calls into this object.
TEditorEx::~TEditorEx() { Editor().OnChange = nullptr; }

void TEditorEx::ApplySettings(const TEditorProp& prop) { prop.AssignTo(Editor()); }

void TEditorEx::undo() { Editor().Undo(); }
void TEditorEx::cut() { Editor().CutToClipboard(); }
void TEditorEx::copy() { Editor().CopyToClipboard(); }
void TEditorEx::paste() { Editor().PasteFromClipboard(); }
void TEditorEx::selectAll() { Editor().SelectAll(); }

}  // namespace pino
