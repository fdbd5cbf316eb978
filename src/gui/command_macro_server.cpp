/*
 * Listens on a local socket at a per-user path and runs each line a client sends as a command
 * macro on the program, converting UTF-8 to CP932 first. The static helpers choose the runtime
 * folder, build socket paths and send a single macro line to another service; hooks.sendMacro
 * routes to them. Each new connection gets readyRead and disconnected handlers that run every
 * complete line, run a trailing unterminated line when the client disconnects, and abort a client
 * whose unfinished line grows past the limit.
 */
#include "gui/command_macro_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <cerrno>

#include "core/pino.h"
#include "platform/text.h"

namespace pino {

namespace {

// A macro line longer than this is no macro; the connection is dropped.
constexpr qint64 kMaxMacroLine = 64 * 1024;

// True when the folder is a real folder (not a link) of this user that no
// one else may enter.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (lstat(path.constData(), &st) != 0) return false;
  // lstat does not follow links, so a link fails the folder test; 077 are the group and other
  // permission bits.
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

TCommandMacroServer::TCommandMacroServer(TfrmPino& frm, QObject* parent) : QObject(parent), frm_(frm) {
  hooks.sendMacro = [](std::string_view service, std::string_view macro) {
    return SendMacro(QString::fromUtf8(service.data(), static_cast<qsizetype>(service.size())), macro);
  };
  // The socket is created reachable only by this user.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] { OnNewConnection(); });
}

TCommandMacroServer::~TCommandMacroServer() { server_.close(); }

QString TCommandMacroServer::RuntimeFolder() {
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  // XDG_RUNTIME_DIR is used only when it is an absolute path that exists.
  if (!xdg.isEmpty() && xdg.startsWith('/') && QDir(QString::fromLocal8Bit(xdg)).exists())
    return QString::fromLocal8Bit(xdg);
  const QByteArray own = "/tmp/pinotaru-" + QByteArray::number(static_cast<qulonglong>(geteuid()));
  // An existing folder is accepted only if it is still a private folder of this user.
  if (mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return QString();
  return IsPrivateFolder(own) ? QString::fromLocal8Bit(own) : QString();
}

QString TCommandMacroServer::SocketPath(const QString& service, const QString& topic) {
  if (service.isEmpty() || topic.isEmpty() || service.contains(u'/') || topic.contains(u'/')) return QString();
  const QString folder = RuntimeFolder();
  if (folder.isEmpty()) return QString();
  QString name = service + QStringLiteral(".") + topic;
  // Only ASCII letters are lower-cased, e.g. "Pino" and "Command" give "pino.command".
  for (QChar& c : name) {
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
  }
  return folder + QStringLiteral("/") + name;
}

bool TCommandMacroServer::SendMacro(const QString& service, std::string_view macro) {
  const QString path = SocketPath(service);
  if (path.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(500)) return false;
  QByteArray data = QByteArray::fromStdString(platform::Cp932ToUtf8(macro));
  data += '\n';
  socket.write(data);
  // Counts as sent when flushed within a second or when nothing is left to write.
  const bool written = socket.waitForBytesWritten(1000) || socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
  return written;
}

bool TCommandMacroServer::Listen(const QString& service) { return ListenAt(server_, SocketPath(service)); }

bool TCommandMacroServer::ListenAt(QLocalServer& server, const QString& path) {
  if (path.isEmpty()) return false;
  // A program that still runs keeps its name (with access options set, a
  // listen would silently take the name over); a socket file left behind
  // by one that ended is replaced.
  QLocalSocket probe;
  probe.connectToServer(path);
  if (probe.waitForConnected(200)) {
    probe.abort();
    return false;
  }
  // No live server answered, so a leftover socket file is removed before listening.
  QLocalServer::removeServer(path);
  return server.listen(path);
}

void TCommandMacroServer::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // The handlers check the guarded pointer, so a socket already destroyed is skipped.
    QPointer<QLocalSocket> guarded(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
      if (guarded) OnReadyRead(guarded, false);
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, guarded] {
      if (!guarded) return;
      OnReadyRead(guarded, true);
      if (guarded) guarded->deleteLater();
    });
    // Data that arrived before the handlers were connected is read at once.
    if (socket->bytesAvailable() > 0) OnReadyRead(socket, false);
  }
}

void TCommandMacroServer::OnReadyRead(QLocalSocket* socket, bool atEnd) {
  QPointer<QLocalSocket> guarded(socket);
  while (guarded && guarded->canReadLine()) {
    const QByteArray line = guarded->readLine(kMaxMacroLine + 1);
    Execute(line);
  }
  if (!guarded) return;
  if (atEnd && guarded->bytesAvailable() > 0) {
    Execute(guarded->readAll());
  } else if (guarded->bytesAvailable() > kMaxMacroLine) {
    guarded->abort();
  }
}

void TCommandMacroServer::Execute(const QByteArray& line) {
  // A macro comes in through the event loop: nothing may escape into Qt.
  try {
    ExecuteCommandMacro(frm_, platform::Utf8ToCp932(line.toStdString()), hooks);
  } catch (...) {
  }
}

}  // namespace pino
