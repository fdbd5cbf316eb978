// The main window (母艦): a top-level widget of 628 x 445 client pixels
// titled with the application title, white, with its drawing surface "img"
// filling the client area. Closing it, by the user or by the program, asks
// the interpreter's close query first. It carries the part layer, through
// which the interpreter reaches parts.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/window_system.h"

namespace pino {

class TfrmPino;
class TPartLayer;

class TMainWindow : public QWidget, public IWindowSystem {
 public:
  // closeQuery: true when the window may close (it runs the exit label).
  explicit TMainWindow(std::function<bool()> closeQuery, QWidget* parent = nullptr);
  ~TMainWindow() override;

  // The interpreter whose part list and words the parts live in.
  void AttachInterpreter(TfrmPino* frm);
  TPartLayer& Parts() { return *parts_; }

  void ShowMainWindow() override;
  void CloseMainWindow() override;
  // A placement is the window's frame: its outer place and size, from the
  // normal geometry, so a maximised window is never restored to read it.
  // One given before the window system has framed the window (its
  // decoration is not known yet) is kept and made exact once the frame is
  // known; until then it is also what GetPlacement reports, so recording
  // and restoring give back the same numbers whatever the decoration.
  bool GetPlacement(TWindowPlacement& placement) const override;
  void SetPlacement(const TWindowPlacement& placement) override;
  // The script placed or sized the window itself: a placement still
  // waiting for the frame no longer applies.
  void DropPendingPlacement() { pendingFrame_.reset(); }

  void CreatePart(const std::string& name, const std::string& kind, const TPartPosition& at) override;
  bool DestroyPart(int id) override;
  void DestroyAllParts() override;
  bool PartAlive(int id) const override;
  std::string ReadPartProperty(const std::string& part, const std::string& property, std::string& tag) override;
  void WritePartProperty(const std::string& part, const std::string& property, const std::string& value) override;
  void AssignPartValue(const std::string& part, const std::string& value) override;
  std::string PartValue(const std::string& part, std::string& tag) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Gives the client area the place and size that make the frame `frame`,
  // by the frame the window system reports now.
  void PlaceFrame(const QRect& frame);
  // Applies a kept placement once the window system reports a frame.
  void SettlePendingPlacement();

  std::function<bool()> closeQuery_;
  std::optional<QRect> pendingFrame_;
  std::unique_ptr<TPartLayer> parts_;
};

// The part layer of the interpreter's main window; raises when the
// interpreter has no Qt main window.
TPartLayer& PartLayerOf(TfrmPino& frm);

}  // namespace pino
