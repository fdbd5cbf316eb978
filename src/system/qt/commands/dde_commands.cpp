// DDE over local sockets. A DDE server of topic T is a local socket
// "SERVICE.T" in the runtime folder (see TCommandMacroServer), where SERVICE
// is the executable's base name; a client connects, sends its macro as
// UTF-8 text and closes. Each connection is one macro.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <vector>

#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "gui/command_macro_server.h"
#include "platform/run_cleanup.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "system/qt/commands/commands.h"
#include "system/qt/socket_events.h"

namespace pino {

namespace {

constexpr int kMaxServers = 10;
// A macro longer than this is dropped with its connection.
constexpr qint64 kMaxMacroBytes = 16 * 1024 * 1024;
// A server started for DDE送信 gets this long to begin listening.
constexpr int kStartWaitMs = 10000;
constexpr int kRetryMs = 100;

QString FromCp932(std::string_view text) { return QString::fromStdString(platform::Cp932ToUtf8(text)); }

// "サーバー"S"トピック"T"でエラー。" and the reason, as an error line.
[[noreturn]] void Fail(TfrmPino& frm, std::string_view service, std::string_view topic, std::string_view reason) {
  std::string message = FormatText("サーバー\"%s\"トピック\"%s\"でエラー。", {service, topic});
  message += reason;
  throw EPino(FormatErrorMsg(frm.base, message));
}

// A topic is a name made of letters, digits and "_", not starting with a
// digit.
bool IsIdentifier(std::string_view topic) {
  if (topic.empty() || (topic[0] >= '0' && topic[0] <= '9')) return false;
  for (char c : topic) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The macro lines of the received text, each ended by CR LF.
std::string MacroLines(const QByteArray& bytes) {
  const std::string text = platform::Utf8ToCp932(bytes.toStdString());
  std::string result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t lineEnd = end;
    if (lineEnd > start && text[lineEnd - 1] == '\r') --lineEnd;
    result.append(text, start, lineEnd - start);
    result += "\r\n";
    start = end + 1;
  }
  return result;
}

// The run's DDE servers, numbered in order of creation; none is removed.
class TDdeServers : public QObject {
 public:
  explicit TDdeServers(TfrmPino& frm) : frm_(frm) {}
  ~TDdeServers() override {
    // The interpreter is going: no more events reach it.
    closing_ = true;
    for (Server& s : servers_) {
      platform::ForgetRunPath(s.stopSlot);
      s.server->blockSignals(true);
      s.server->close();
    }
  }

  int Count() const { return static_cast<int>(servers_.size()); }

  // True when the topic is served here already (ASCII case ignored).
  bool Serves(const QString& path) const {
    for (const Server& s : servers_) {
      if (s.path == path) return true;
    }
    return false;
  }

  bool Add(const QString& path, const TEventLabel& label) {
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!TCommandMacroServer::ListenAt(*server, path)) {
      delete server;
      return false;
    }
    const int number = Count();
    // A run stopped by Ctrl-C or a kill removes the socket file too.
    servers_.push_back(Server{server, path, label, platform::KeepRunPath(path.toStdString(), false)});
    connect(server, &QLocalServer::newConnection, this, [this, number] { Accept(number); });
    // A listening server can wake a resting script.
    if (servers_.size() == 1 && frm_.loop) wakeSource_ = frm_.loop->AddWakeSource();
    return true;
  }

 private:
  struct Server {
    QLocalServer* server;
    QString path;
    TEventLabel label;
    int stopSlot = -1;  // its slot in the list a stop signal removes
  };

  void Accept(int number) {
    QLocalServer* server = servers_[static_cast<size_t>(number)].server;
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      socket->setParent(this);
      QPointer<QLocalSocket> guarded(socket);
      connect(socket, &QLocalSocket::readyRead, this, [guarded] {
        if (guarded && guarded->bytesAvailable() > kMaxMacroBytes) guarded->abort();
      });
      connect(socket, &QLocalSocket::disconnected, this, [this, guarded, number] {
        if (!guarded || closing_) return;
        const QByteArray bytes = guarded->readAll();
        guarded->deleteLater();
        if (!bytes.isEmpty() && bytes.size() <= kMaxMacroBytes) Execute(number, bytes);
      });
    }
  }

  void Execute(int number, const QByteArray& bytes) {
    if (frm_.base.quitRequested) return;
    if (const PHashNode& text = frm_.base.Held(HeldWord::DdeText)) {
      text->SetValue(MacroLines(bytes));
      text->typeTag.assign(1, 's');
    }
    RunSocketEvent(frm_, servers_[static_cast<size_t>(number)].label);
  }

  TfrmPino& frm_;
  std::vector<Server> servers_;
  int wakeSource_ = 0;
  bool closing_ = false;
};

// The service name of this runtime: its executable's base name.
QString OwnService() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

// Connects to the socket; false when nobody listens there.
bool Link(QLocalSocket& socket, const QString& path) {
  if (path.isEmpty()) return false;
  socket.connectToServer(path);
  if (socket.waitForConnected(500)) return true;
  socket.abort();
  return false;
}

void CmdDdeSend(TfrmPino& frm) {
  const std::string macro = frm.GetArgStr();
  const std::string topic = frm.GetArgStr();
  const std::string service = frm.GetArgStr();
  const QString path = TCommandMacroServer::SocketPath(FromCp932(service), FromCp932(topic));
  QLocalSocket socket;
  bool linked = Link(socket, path);
  // Nobody serves the topic: the program of DDEファイル名 is started and
  // given time to begin serving.
  const PHashNode& program = frm.base.Held(HeldWord::DdeFileName);
  if (!linked && !path.isEmpty() && program && !program->GetValue().empty() && frm.loop) {
    syscmd::LaunchProgram(frm, program->GetValue());
    QElapsedTimer clock;
    clock.start();
    while (!linked && clock.elapsed() < kStartWaitMs) {
      if (!frm.loop->Wait(kRetryMs)) break;
      linked = Link(socket, path);
    }
  }
  if (!linked) Fail(frm, service, topic, "リンク出来ませんでした。");
  // The last line ends with a line break, so the server sees it whole.
  QByteArray data = QByteArray::fromStdString(platform::Cp932ToUtf8(macro));
  if (!data.endsWith('\n')) data += '\n';
  bool sent = socket.write(data) == data.size();
  while (sent && socket.bytesToWrite() > 0) sent = socket.waitForBytesWritten(3000);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
  if (!sent) Fail(frm, service, topic, "コマンドの送信に失敗");
}

void CmdDdeCreateServer(TfrmPino& frm) {
  const std::string topic = frm.GetArgStr();
  const std::string label(TrimBlanks(frm.PopArgText()));
  TEventLabel slot;
  PHashNode node = frm.base.words.Find(label, true);
  if (!node || node->kind != kWordLabel) Fail(frm, "自身", topic, "ジャンプ先ラベルが見つかりません。");
  slot.pos = node->pos;
  slot.file = node->typeTag;
  TDdeServers& servers = RunState<TDdeServers>(frm);
  if (servers.Count() >= kMaxServers) Fail(frm, "自身", topic, "これ以上サーバーを立ち上げられません。");
  const QString path = IsIdentifier(topic) ? TCommandMacroServer::SocketPath(OwnService(), FromCp932(topic)) : QString();
  if (path.isEmpty() || servers.Serves(path) || !servers.Add(path, slot))
    Fail(frm, "自身", topic, "サーバー作成に失敗");
}

}  // namespace

void RegisterDdeCommands(HandlerTable& table) {
  table.Set(208, CmdDdeSend);
  table.Set(209, CmdDdeCreateServer);
}

}  // namespace pino
