// The task-tray icon of the main window. Where the platform has no tray (the
// offscreen platform) showing the icon does nothing and says so.
#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

namespace pino {

class ITrayIcon {
 public:
  enum class Click { Left, Right };
  virtual ~ITrayIcon() = default;
  // False when the platform has no tray; nothing is shown then.
  virtual bool Show(const QIcon& icon, const QString& tip) = 0;
  virtual void Update(const QIcon& icon, const QString& tip) = 0;
  virtual void Hide() = 0;
  // A press of a mouse button on the icon.
  std::function<void(Click)> onClick;
};

std::unique_ptr<ITrayIcon> MakeQtTrayIcon();

}  // namespace pino
