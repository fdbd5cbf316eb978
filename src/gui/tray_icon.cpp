/*
 * Shows a task-tray icon through QSystemTrayIcon and turns its left-click and context activations
 * into onClick calls.
 */
#include "gui/tray_icon.h"

#include <QSystemTrayIcon>

namespace pino {

namespace {

class QtTrayIcon : public ITrayIcon {
 public:
  bool Show(const QIcon& icon, const QString& tip) override {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    // The icon and its connection are made once, on the first Show where a tray exists; Update and
    // Hide before then do nothing.
    if (!icon_) {
      icon_ = std::make_unique<QSystemTrayIcon>();
      QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (!onClick) return;
        // Other activation reasons, such as a double click, are ignored.
        if (reason == QSystemTrayIcon::Trigger) onClick(Click::Left);
        else if (reason == QSystemTrayIcon::Context) onClick(Click::Right);
      });
    }
    Update(icon, tip);
    icon_->show();
    return true;
  }
  void Update(const QIcon& icon, const QString& tip) override {
    if (!icon_) return;
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
  }
  void Hide() override {
    if (icon_) icon_->hide();
  }

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace

std::unique_ptr<ITrayIcon> MakeQtTrayIcon() { return std::make_unique<QtTrayIcon>(); }

}  // namespace pino
