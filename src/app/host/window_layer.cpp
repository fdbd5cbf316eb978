#include "app/host/window_layer.h"

#include <cstdio>
#include <stdexcept>

#include "core/pino.h"
#include "core/registry.h"
#include "core/startup.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "system/pino_services.h"

namespace pino {

namespace {

[[noreturn]] void Unavailable() { throw std::runtime_error("部品を使えません。"); }

}  // namespace

// The main window before the module: shown or not, and its close query.
class TWindowLayer::WindowStandIn : public IWindowSystem {
 public:
  explicit WindowStandIn(TWindowLayer& layer) : layer_(layer) {}
  bool shown = false;

  void ShowMainWindow() override {
    if (layer_.Loaded()) return layer_.Require().MainWindow().ShowMainWindow();
    shown = true;
  }
  // As a window closes: the close query decides, and a second close while
  // one is asked changes nothing.
  void CloseMainWindow() override {
    if (layer_.Loaded()) return layer_.Require().MainWindow().CloseMainWindow();
    if (closing_) return;
    closing_ = true;
    bool allowed = true;
    try {
      allowed = layer_.host_.startup->RequestClose();
    } catch (...) {
      allowed = true;
    }
    closing_ = false;
    if (!allowed) return;
    shown = false;
    // The exit label may have used a part, which made the window.
    if (layer_.Loaded()) layer_.Require().HideMainWindow();
  }
  bool GetPlacement(TWindowPlacement& placement) const override {
    return layer_.Require().MainWindow().GetPlacement(placement);
  }
  void SetPlacement(const TWindowPlacement& placement) override {
    layer_.Require().MainWindow().SetPlacement(placement);
  }
  void CreatePart(const std::string& name, const std::string& kind, const TPartPosition& at) override {
    layer_.Require().MainWindow().CreatePart(name, kind, at);
  }
  bool DestroyPart(int id) override { return layer_.Require().MainWindow().DestroyPart(id); }
  void DestroyAllParts() override { layer_.Require().MainWindow().DestroyAllParts(); }
  bool PartAlive(int id) const override { return layer_.Require().MainWindow().PartAlive(id); }
  std::string ReadPartProperty(const std::string& part, const std::string& property, std::string& tag) override {
    return layer_.Require().MainWindow().ReadPartProperty(part, property, tag);
  }
  void WritePartProperty(const std::string& part, const std::string& property, const std::string& value) override {
    layer_.Require().MainWindow().WritePartProperty(part, property, value);
  }
  void AssignPartValue(const std::string& part, const std::string& value) override {
    layer_.Require().MainWindow().AssignPartValue(part, value);
  }
  std::string PartValue(const std::string& part, std::string& tag) override {
    return layer_.Require().MainWindow().PartValue(part, tag);
  }

 private:
  TWindowLayer& layer_;
  bool closing_ = false;
};

class TWindowLayer::ClipboardStandIn : public IClipboard {
 public:
  explicit ClipboardStandIn(TWindowLayer& layer) : layer_(layer) {}
  std::string GetText() override { return layer_.Require().Clipboard().GetText(); }
  void SetText(const std::string& text) override { layer_.Require().Clipboard().SetText(text); }

 private:
  TWindowLayer& layer_;
};

class TWindowLayer::WindowListStandIn : public IWindowList {
 public:
  explicit WindowListStandIn(TWindowLayer& layer) : layer_(layer) {}
  std::vector<TTopWindow> VisibleWindows() override { return layer_.Require().WindowList().VisibleWindows(); }
  bool RaiseWindow(uint64_t id) override { return layer_.Require().WindowList().RaiseWindow(id); }
  uint64_t ForegroundWindow() override { return layer_.Require().WindowList().ForegroundWindow(); }
  void SendKeyActions(const std::vector<TKeyAction>& actions) override {
    layer_.Require().WindowList().SendKeyActions(actions);
  }

 private:
  TWindowLayer& layer_;
};

TWindowLayer::TWindowLayer(const QtModuleHost& host, std::string builtFolder)
    : host_(host), builtFolder_(std::move(builtFolder)) {
  window_ = std::make_unique<WindowStandIn>(*this);
  clipboard_ = std::make_unique<ClipboardStandIn>(*this);
  windowList_ = std::make_unique<WindowListStandIn>(*this);
}

TWindowLayer::~TWindowLayer() = default;

void TWindowLayer::Install() {
  TfrmPino& pino = *host_.pino;
  pino.windows = window_.get();
  pino.clipboard = clipboard_.get();
  pino.windowList = windowList_.get();
  host_.services->SetWindowList(windowList_.get(), host_.loop);
  // A command without a handler may be one of the module's: load it and
  // look again.
  pino.loadHandlerModule = [this] { return !Loaded() && !failed_ && Load(); };
}

bool TWindowLayer::Load() {
  if (module_) return true;
  if (failed_) return false;
  QtModuleEntry entry = nullptr;
  try {
    void* handle = platform::OpenModule(kQtModuleFile, builtFolder_);
    entry = reinterpret_cast<QtModuleEntry>(platform::ModuleSymbol(handle, kQtModuleEntry, kQtModuleFile));
  } catch (const platform::LibraryLoadError& e) {
    failed_ = true;
    std::fprintf(stderr, "pinotaru: the window layer cannot be loaded: %s\n", platform::Cp932ToUtf8(e.what()).c_str());
    return false;
  }
  module_ = entry(&host_);
  // The module said why it could not open (a display that cannot be reached).
  if (!module_) {
    failed_ = true;
    return false;
  }

  // Move the run over: the loop's pending work, the main window as it
  // stands, the services' real objects, and the handlers of the module's
  // areas (the table is filled afresh; a handler running now keeps going).
  TfrmPino& pino = *host_.pino;
  host_.loop->HandOver(module_->EventLoop(), module_->FdWatcher());
  pino.windows = &module_->MainWindow();
  pino.clipboard = &module_->Clipboard();
  pino.windowList = &module_->WindowList();
  host_.services->SetWindowList(pino.windowList, host_.loop);
  if (window_->shown) module_->MainWindow().ShowMainWindow();
  InitCommandHandlers(pino.handlers);
  return true;
}

IQtModule& TWindowLayer::Require() {
  if (!Load()) Unavailable();
  return *module_;
}

void TWindowLayer::Shutdown() {
  TfrmPino& pino = *host_.pino;
  pino.loadHandlerModule = nullptr;
  if (module_) {
    host_.loop->Detach();
    host_.services->SetWindowList(nullptr, nullptr);
    module_->Shutdown();
  }
  pino.windows = nullptr;
  pino.clipboard = nullptr;
  pino.windowList = nullptr;
}

}  // namespace pino
