// What the interpreter needs of the window layer. The Qt main window
// implements it; tests and headless runs may use a stand-in.
#pragma once

#include <stdexcept>
#include <string>

namespace pino {

// Where a new part goes: at the drawing cursor, or at a point of its
// container.
struct TPartPosition {
  bool atCursor = true;
  int x = 0;
  int y = 0;
};

// The main window's placement: the outer frame's bounds in the normal state
// (also while it is minimised or maximised) and its state: 0 normal,
// 1 minimised, 2 maximised.
struct TWindowPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int state = 0;
};

class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;
  // Shows the main window (program start, unless the script says 母艦浮上).
  virtual void ShowMainWindow() = 0;
  // Closes the main window as a user would: the close query runs the exit
  // label and may refuse (終了不可能).
  virtual void CloseMainWindow() = 0;

  // The main window's placement; false for a window layer without one.
  virtual bool GetPlacement(TWindowPlacement& placement) const {
    (void)placement;
    return false;
  }
  // Gives the main window those normal bounds, then the state (0, 1 or 2;
  // any other state keeps the current one).
  virtual void SetPlacement(const TWindowPlacement& placement) { (void)placement; }

  // ---- Parts ---------------------------------------------------------------
  // Parts are named by their words and exchanged as plain texts; records and
  // words are kept in the interpreter state, controls by the window layer.
  // Failures raise EPino with the script's messages. A window layer without
  // parts refuses them.

  // Creates a part of the kind word `kind` named `name`: its record, its
  // word and its control; the drawing cursor moves below it.
  virtual void CreatePart(const std::string& name, const std::string& kind, const TPartPosition& at) {
    (void)name, (void)kind, (void)at;
    throw std::runtime_error("部品を作成できません。");
  }
  // Destroys the part of that id (never the main window, id 0) and its child
  // parts: they are emptied and hidden at once and freed once the program
  // is back in the event loop; their records leave the part list and their
  // words the word table. False when no part of that id exists.
  virtual bool DestroyPart(int id) {
    (void)id;
    return false;
  }
  // Destroys every part but the main window.
  virtual void DestroyAllParts() {}
  // True while the part of that id has a living control.
  virtual bool PartAlive(int id) const {
    (void)id;
    return false;
  }
  // Property access: the part's name as the script gives it, the property
  // word, the value as text. Reading sets `tag` to "s" or "e".
  virtual std::string ReadPartProperty(const std::string& part, const std::string& property, std::string& tag) {
    (void)part, (void)property, (void)tag;
    throw std::runtime_error("部品を使えません。");
  }
  virtual void WritePartProperty(const std::string& part, const std::string& property, const std::string& value) {
    (void)part, (void)property, (void)value;
    throw std::runtime_error("部品を使えません。");
  }
  // A value assigned to the part's word itself (ボタン1は「OK」): sets the
  // main property of its kind.
  virtual void AssignPartValue(const std::string& part, const std::string& value) {
    (void)part, (void)value;
    throw std::runtime_error("部品を使えません。");
  }
  // The part's own value when its word is used as a term; sets `tag`.
  virtual std::string PartValue(const std::string& part, std::string& tag) {
    (void)part, (void)tag;
    throw std::runtime_error("部品を使えません。");
  }
};

}  // namespace pino
