/*
 * Lets a control accept drags of local files. The constructor filters events on the control and,
 * for a scroll area, on its viewport, then turns drops on. Drag events are accepted only when
 * accept_ is on and local files are present. On a drop the point is mapped into the control's
 * coordinates and onFileDrop is called.
 */
#include "gui/file_drop.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/qt/qt_text.h"

namespace pino {

namespace {

// The local files a drag carries; other URLs are no files.
std::vector<std::string> LocalFiles(const QMimeData* mime) {
  std::vector<std::string> names;
  if (!mime || !mime->hasUrls()) return names;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) names.push_back(platform::FromQString(url.toLocalFile()));
  return names;
}

}  // namespace

TFileDrop::TFileDrop(QWidget* control) : QObject(control), control_(control) {
  // Of finds the component by this object name among the control's direct children.
  setObjectName("pinoFileDrop");
  for (QWidget* w : Targets()) w->installEventFilter(this);
  SetAccept(true);
}

TFileDrop* TFileDrop::Of(QWidget* control) {
  return control ? control->findChild<TFileDrop*>("pinoFileDrop", Qt::FindDirectChildrenOnly) : nullptr;
}

std::vector<QWidget*> TFileDrop::Targets() const {
  std::vector<QWidget*> targets;
  if (!control_) return targets;
  targets.push_back(control_);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control_.data()))
    if (area->viewport()) targets.push_back(area->viewport());
  return targets;
}

void TFileDrop::SetAccept(bool on) {
  // Once the control is gone, accept_ stays false whatever is asked.
  accept_ = on && control_;
  for (QWidget* w : Targets()) w->setAcceptDrops(accept_);
}

void TFileDrop::Detach() {
  for (QWidget* w : Targets()) {
    w->removeEventFilter(this);
    w->setAcceptDrops(false);
  }
  control_ = nullptr;
  accept_ = false;
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDropEvent*>(event);
      // Returning false lets the event reach the widget, so drags that carry no files behave as
      // usual.
      if (!accept_ || LocalFiles(d->mimeData()).empty()) return false;
      d->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(event);
      std::vector<std::string> names = LocalFiles(d->mimeData());
      // A drop carrying no local files passes through untouched.
      if (names.empty()) return false;
      // Files are never taken as text: while drops are off they are turned
      // away.
      if (!accept_ || !control_) {
        d->ignore();
        return true;
      }
      d->acceptProposedAction();
      auto* from = qobject_cast<QWidget*>(watched);
      // A drop on the viewport is mapped into the control's coordinates, so onFileDrop always gets
      // the control's frame of reference.
      const QPoint at = from && from != control_ ? from->mapTo(control_, d->position().toPoint())
                                                 : d->position().toPoint();
      if (onFileDrop) onFileDrop(static_cast<int>(names.size()), at, names);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pino
