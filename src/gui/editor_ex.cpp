#include "gui/editor_ex.h"

#include "editor/editor_prop.h"

namespace pino {

TEditorEx::TEditorEx(QWidget* parent) : QAbstractScrollArea(parent), editor_(std::make_unique<TEditor>()) {
  editor_->OnChange = [this](TEditor&) { emit changed(); };
}

TEditorEx::~TEditorEx() { editor_->OnChange = nullptr; }

void TEditorEx::ApplySettings(const TEditorProp& prop) { prop.AssignTo(*editor_); }

void TEditorEx::undo() { editor_->Undo(); }
void TEditorEx::cut() { editor_->CutToClipboard(); }
void TEditorEx::copy() { editor_->CopyToClipboard(); }
void TEditorEx::paste() { editor_->PasteFromClipboard(); }
void TEditorEx::selectAll() { editor_->SelectAll(); }

}  // namespace pino
