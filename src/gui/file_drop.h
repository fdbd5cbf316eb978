// Files dropped from the desktop onto a part's control.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace pino {

// Makes its control take drops of local files and reports them. It lives as
// a child of the control, so it goes with it; should the control go first,
// it reads as detached.
class TFileDrop : public QObject {
 public:
  explicit TFileDrop(QWidget* control);
  // The drop component of a control, or null.
  static TFileDrop* Of(QWidget* control);

  bool Accept() const { return accept_; }
  void SetAccept(bool on);
  QWidget* Control() const { return control_; }
  // Stops taking drops and lets go of the control.
  void Detach();

  // The names (CP932, whole whatever their length) and the drop point in the
  // control's coordinates.
  std::function<void(int count, QPoint at, const std::vector<std::string>& names)> onFileDrop;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The control, and for a scrolling control its viewport, which is where
  // the desktop delivers the drop.
  std::vector<QWidget*> Targets() const;
  QPointer<QWidget> control_;
  bool accept_ = true;
};

}  // namespace pino
