// The macro server of a running program. A companion program (the editor
// pinopad) asks a running program for its line, pauses it or stops it by
// sending macros to a local socket named after the program's executable:
// NAME.command in the user's runtime folder ($XDG_RUNTIME_DIR, else
// /tmp/pinotaru-UID, which must be the user's own and closed to others).
// DDE conversations use the same folder, naming and wire format: the socket
// of service S and topic T is "S.T", both ASCII lower-cased (SocketPath).
//
// Wire format: UTF-8 text, one macro per line (LF or CR LF); a last line
// without its line break counts when the sender disconnects. The server sends
// nothing back. The runtime reaches pinopad the same way, at
// "pinopad.command"; when nobody listens there, nothing happens.
//
// The server is always there while a program runs, so it does not count as
// something that can wake a resting headless program: a macro only looks at
// or stops a program, it never runs script code of its own.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <string_view>

#include "core/command_macros.h"

class QLocalSocket;

namespace pino {

class TfrmPino;

class TCommandMacroServer : public QObject {
 public:
  explicit TCommandMacroServer(TfrmPino& frm, QObject* parent = nullptr);
  ~TCommandMacroServer() override;

  // The folder of the runtime's sockets, made when missing; empty when there
  // is no folder that only this user can reach.
  static QString RuntimeFolder();
  // The socket path of a service's topic, "service.topic" with both ASCII
  // lower-cased ("" without a runtime folder, or when either is empty or
  // holds a "/"). The macro server is the topic "command".
  static QString SocketPath(const QString& service, const QString& topic);
  static QString SocketPath(const QString& service) { return SocketPath(service, QStringLiteral("command")); }
  // Sends one macro to a service; false when nobody listens there.
  static bool SendMacro(const QString& service, std::string_view macro);

  // Listens as the service (the executable's base name). False when there is
  // no runtime folder or another running program already serves that name
  // (a socket left behind by a program that ended is replaced).
  bool Listen(const QString& service);
  // Listens on the socket path with the same rules.
  static bool ListenAt(QLocalServer& server, const QString& path);
  bool IsListening() const { return server_.isListening(); }
  QString ServerPath() const { return server_.fullServerName(); }

  // What "pause" and the reports to pinopad use; sendMacro is SendMacro.
  CommandMacroHooks hooks;

 private:
  void OnNewConnection();
  void OnReadyRead(QLocalSocket* socket, bool atEnd);
  void Execute(const QByteArray& line);

  TfrmPino& frm_;
  QLocalServer server_;
};

}  // namespace pino
