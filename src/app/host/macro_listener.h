// The macro socket of a running program without Qt: the companion editor's
// macros ("line", "pause", "break") reach the program through it whether or
// not the window layer is loaded. The folder, the socket's name and the wire
// format are those of TCommandMacroServer (gui/command_macro_server.h), which
// the DDE commands use: NAME.command in $XDG_RUNTIME_DIR (else
// /tmp/pinotaru-UID, the user's own and closed to others), UTF-8 text, one
// macro per line, a last line without its break counting when the sender
// disconnects, nothing sent back.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/command_macros.h"

namespace pino {

class IFdWatcher;
class TfrmPino;

class TMacroListener {
 public:
  TMacroListener(TfrmPino& frm, IFdWatcher& loop);
  ~TMacroListener();
  TMacroListener(const TMacroListener&) = delete;
  TMacroListener& operator=(const TMacroListener&) = delete;

  // The runtime's socket folder, made when missing; "" when there is no
  // folder that only this user can reach.
  static std::string RuntimeFolder();
  // "service.topic" in that folder, both ASCII lower-cased; "" without a
  // folder, or when either is empty or holds a "/".
  static std::string SocketPath(std::string_view service, std::string_view topic = "command");
  // Sends one macro (CP932) to a service; false when nobody listens there.
  static bool SendMacro(std::string_view service, std::string_view macro);

  // Listens as the service (the executable's base name, UTF-8). False when
  // there is no folder or another running program serves that name (a
  // socket left behind by one that ended is replaced).
  bool Listen(std::string_view service);
  bool IsListening() const { return listenFd_ >= 0; }
  const std::string& Path() const { return path_; }

  // What "pause" and the reports to the editor use; sendMacro is SendMacro.
  CommandMacroHooks hooks;

 private:
  struct Connection {
    int watch = -1;
    std::string pending;
  };
  void Accept();
  void Read(int fd);
  void Drop(int fd);
  void Execute(std::string_view line);

  TfrmPino& frm_;
  IFdWatcher& loop_;
  int listenFd_ = -1;
  int listenWatch_ = -1;
  std::string path_;
  int pathSlot_ = -1;  // its slot in the list a stop signal removes
  std::map<int, Connection> connections_;
};

}  // namespace pino
