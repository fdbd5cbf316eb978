// The part layer: creates the controls of parts, keeps them in the records
// of the interpreter's part list, destroys them, and does the window work of
// the part commands and the main-window commands.
//
// Records live to the end of the program (a word copied into その may still
// point at one); a destroyed part's record leaves the part list and its
// control is freed once the program is back in the event loop, so a part
// may destroy itself from its own event.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/window_system.h"
#include "gui/browser/browser.h"
#include "gui/part_widgets.h"
#include "gui/tray_icon.h"

class QIcon;
class QTabWidget;
class QTreeWidget;

namespace pino {

class TBrowserPart;
class TfrmPino;
class TEditorProp;
struct TObjNode;

class THashNode;

class TPartLayer : public QObject {
 public:
  explicit TPartLayer(QWidget* mainWindow);
  ~TPartLayer() override;

  void Attach(TfrmPino* frm) { frm_ = frm; }
  TfrmPino& Frm() const;
  QWidget* MainWindow() const { return main_; }
  TImageView* MainImage() const { return mainImage_; }

  // A part event for the part of that id and the event slot (1 click,
  // 7 change, 10 close …); set by whoever runs the script's event code.
  std::function<void(int id, int slot)> partEvent;

  // ---- records ---------------------------------------------------------------
  // The record of the main window (id 0), its control attached.
  TObjNode* MainRecord();
  // The record of a part id, null when the slot is empty.
  TObjNode* Record(int id);
  // The live widget of a record, or null (menus, a freed control).
  QWidget* WidgetOf(const TObjNode* record) const;
  bool Alive(const TObjNode* record) const;
  // The record a part word stands for: the error lines of property access
  // when the word is none, not a part, or its part is gone.
  TObjNode& PartOfName(const std::string& partName, PHashNode* wordOut = nullptr);

  // The main window's editor settings: what every new editor part is given.
  TEditorProp& PropPino();

  // ---- life cycle ----------------------------------------------------------
  void Create(const std::string& name, const std::string& kindText, const TPartPosition& at);
  // Empties, hides and retires a record (and first the parts placed on it);
  // `name` is used in the message when the control is gone.
  void DestroyRecord(TObjNode& record, const std::string& name);
  bool DestroyId(int id);
  void DestroyAll();
  // Parts placed in the widget (on it or deeper), not crossing windows.
  std::vector<TObjNode*> PartsInside(QWidget* container);
  // Destroys the parts placed in the widget, each with its word.
  void DestroyPartsInside(QWidget* container);

  // ---- placement -----------------------------------------------------------
  // The widget a part placed on the container goes into, or null.
  QWidget* ChildHost(TObjNode& container);
  // Moves a part onto a container; false when it cannot (the main window,
  // a part without a widget, a container inside the part).
  bool Reparent(TObjNode& part, TObjNode& container);
  // Brings to the front / sends to the back (forms: stay on top or not).
  void BringToFront(TObjNode& part);
  void SendToBack(TObjNode& part);
  void Centre(TObjNode& part);
  bool Focus(TObjNode& part);
  bool Round(TObjNode& part, int radius);
  // A window message of the small table the parts understand; the result.
  long long SendMessage(TObjNode& part, long long message, long long wParam, long long lParam,
                        const std::string& lParamText, bool lParamIsText);

  // ---- tab pages and trees -----------------------------------------------------
  // A new empty page that parts can be put on, at the end of the tabs.
  QWidget* AddTabPage(QTabWidget* tabs, const QString& caption);
  // Takes the page out and frees it with the parts placed on it.
  void RemoveTabPage(QTabWidget* tabs, int index);
  // FillTreeFromLines with the application's events processed on the way;
  // a quit request stops it.
  void FillTree(QTreeWidget* tree, std::string_view text);

  // ---- properties (the part's name as the script gives it) ------------------
  std::string ReadProperty(const std::string& part, const std::string& property, std::string& tag);
  void WriteProperty(const std::string& part, const std::string& property, const std::string& valueText);
  // A value assigned to the part's word, and the word's value as a term.
  void AssignValue(const std::string& part, const std::string& value);
  std::string PartValue(const std::string& part, std::string& tag);

  // ---- events ----------------------------------------------------------------
  // Connects the control's platform events to the bridges of its part.
  void ConnectBridges(QWidget* w, int kind, int id);
  // Runs the code bound to a slot of the part (a bridge's work): slot 0 is
  // lent the slot's position for the run. Errors stay inside.
  void FireEvent(int id, int slot);
  bool SlotBound(int id, int slot);
  // What the bridges record for the script before they run its code.
  void SetMouseState(int x, int y, const std::string& shiftState);
  void SetKeyState(int virtualKey, const std::string& shiftState);
  void FilesDropped(int id, const std::vector<std::string>& names);
  void TreeEventValue(int id, int slot);
  // A browser part's steps: a page it is about to open (false keeps it
  // where it is) and a page that asks for a new window.
  bool BrowserBeforeNavigate(int id, const QUrl& url);
  IBrowserView::NewWindowChoice BrowserNewWindow(int id);

  // ---- the main window and form parts -------------------------------------
  // The top-level widget of a フォーム part (the main window for 母艦).
  QWidget* FormWidget(TObjNode& record) const;
  void ShowAsDialog(TObjNode& form);
  void SetMainBorderStyle(int style);
  void SetCursorShown(bool shown);
  void SetApplicationIcon(const QIcon& icon);
  void ShowTrayIcon(bool shown);
  void SetTray(std::unique_ptr<ITrayIcon> tray);
  ITrayIcon* Tray() const { return tray_.get(); }

  // ---- menus (menus.cpp) ---------------------------------------------------
  // Makes one menu part: `parent` is "__MainMenu__" (the menu bar), a menu
  // or pop-up part's name, or "__LastMenuItem__" / empty (the last item made
  // on the bar). Every check runs before anything is made.
  void CreateMenuItem(const std::string& parent, const std::string& name);
  // The menu bar of the main window, null until its first item.
  QWidget* MenuBar() const { return menuBar_; }
  // Where (0, 0) of a part's coordinates lies in the parent widget: below
  // the menu bar on the main window, the widget's own origin elsewhere.
  QPoint ClientOrigin(const QWidget* parent) const;
  // Fits the menu bar to the main window's width; the client area below it
  // (drawing surface and parts) moves with the bar's height.
  void LayoutMenuBar();
  // The pop-up part a control shows on a right click (ポップアップ).
  void SetPopupMenu(QWidget* w, int popupId);
  // Shows the pop-up part set for the control at a screen point; false when
  // it has none.
  bool ShowPopupMenu(QWidget* w, const QPoint& globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TPartControl& NewControl();
  void Retire(TObjNode& record);
  void WatchContainer(QWidget* widget);
  void ConnectBrowser(TBrowserPart* browser, int id);
  void FormClosed(int id);
  void TrayClicked(ITrayIcon::Click click);
  QString TrayTip() const;
  int PartSpacing() const;
  TObjNode* FindPart(const std::string& partName, PHashNode* wordOut, bool forWrite);
  void WriteKnownProperty(TObjNode& record, const PHashNode& word, int id, const std::string& valueText);
  void BindEvent(TObjNode& record, int slot, const std::string& valueText, bool generic);
  void AdjustInParent(QWidget* w);
  long long HandleOf(const TObjNode& record) const;

  TfrmPino* frm_ = nullptr;
  QWidget* main_;
  TImageView* mainImage_;
  std::vector<std::unique_ptr<TPartControl>> controls_;
  std::vector<std::unique_ptr<TObjNode>> retired_;
  // Form parts shown by ダイアログ表示 and not closed since.
  std::vector<int> dialogForms_;
  std::unique_ptr<ITrayIcon> tray_;
  std::unique_ptr<TEditorProp> propPino_;
  bool cursorHidden_ = false;
  QPointer<QWidget> menuBar_;
  int menuBarHeight_ = 0;
  int lastTopMenuId_ = -1;  // the last item made on the bar
};

}  // namespace pino
