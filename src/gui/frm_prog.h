// The progress form of the mail, FTP and HTTP commands: a progress bar, a
// message and a stop button. Not modal; its users show and hide it through
// IProgressForm.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "core/dialog_host.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace pino {

class TfrmProg : public QDialog, public IProgressForm {
  Q_OBJECT

 public:
  explicit TfrmProg(QWidget* parent = nullptr);

  void SetMax(int max) override;
  void SetPosition(int position) override;
  void SetMessage(const std::string& text) override;
  void SetStopVisible(bool visible) override;
  void SetOnStop(std::function<void()> onStop) override;
  void Show() override;
  void Hide() override;

  bool HasOnStop() const { return static_cast<bool>(OnStop); }

  QProgressBar* progBar;
  QPushButton* btnStop;
  QLabel* lblMsg;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Stop();
  std::function<void()> OnStop;
};

}  // namespace pino
