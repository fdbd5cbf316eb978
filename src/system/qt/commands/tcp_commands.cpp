// The TCP client (one connection) and server (many clients). Socket events
// arrive through the event loop and run the script's labels; the bytes pass
// both ways unchanged.
#include <netdb.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "system/qt/commands/commands.h"
#include "system/qt/socket_events.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// A peer that never answers ends TCP接続 after this long.
constexpr int kConnectTimeoutMs = 20000;

// The peer's address as the script sees it: an IPv4 peer of the dual-stack
// server in dotted form.
std::string PeerAddress(const QHostAddress& address) {
  bool v4 = false;
  const quint32 ip = address.toIPv4Address(&v4);
  if (v4) return QHostAddress(ip).toString().toStdString();
  return address.toString().toStdString();
}

// The peer's host name (one look-up a connection), else its address.
std::string PeerHost(const QHostAddress& address, const std::string& dotted) {
  // Uses the same v4 test as PeerAddress, so a mapped peer is looked up through an AF_INET
  // sockaddr rather than as IPv6.
  bool v4 = false;
  const quint32 ip = address.toIPv4Address(&v4);
  char host[NI_MAXHOST] = {};
  int rc = -1;
  if (v4) {
    sockaddr_in in {};
    in.sin_family = AF_INET;
    // toIPv4Address gives the address in host byte order, while sockaddr_in needs network order.
    in.sin_addr.s_addr = htonl(ip);
    // NI_NAMEREQD makes getnameinfo fail when no name is found, instead of returning numeric text,
    // so that case takes the dotted fallback below.
    rc = getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  } else {
    sockaddr_in6 in6 {};
    in6.sin6_family = AF_INET6;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6.sin6_addr, bytes.c, sizeof bytes.c);
    rc = getnameinfo(reinterpret_cast<const sockaddr*>(&in6), sizeof in6, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  }
  // The resolver's name is UTF-8 and is converted to CP932 like all other script text.
  return rc == 0 ? platform::Utf8ToCp932(host) : dotted;
}

// "ADDRESS,HOST" of a connected socket.
std::string PeerLine(const QTcpSocket& socket) {
  const std::string address = PeerAddress(socket.peerAddress());
  return address + "," + PeerHost(socket.peerAddress(), address);
}

// A socket error in the system's words.
std::string Reason(const QAbstractSocket& socket) {
  // Common errors get fixed texts; any other error uses Qt's own errorString, converted from UTF-8
  // to CP932.
  switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError: return "接続を拒否されました。";
    case QAbstractSocket::RemoteHostClosedError: return "相手が接続を閉じました。";
    case QAbstractSocket::HostNotFoundError: return "ホストが見つかりません。";
    case QAbstractSocket::SocketAccessError: return "ソケットを使う権限がありません。";
    case QAbstractSocket::SocketTimeoutError: return "時間切れです。";
    case QAbstractSocket::NetworkError: return "ネットワークのエラーです。";
    case QAbstractSocket::AddressInUseError: return "アドレスは使用中です。";
    default: return platform::Utf8ToCp932(socket.errorString().toStdString());
  }
}

std::string SystemText(TfrmPino& frm, std::string_view name) { return frm.base.words.Global().GetValue(name, false); }

// One link exists per interpreter state, through RunState. It holds the single client socket, the
// server with its accepted peers, the state text the script reads, and three label slots. Socket
// signals reach the private handlers, which fill TCP文字列 and TCP送信元 and then run the matching
// label.
class TTcpLink : public QObject {
 public:
  explicit TTcpLink(TfrmPino& frm) : frm_(frm) {}
  ~TTcpLink() override {
    // The interpreter is going: no event reaches it any more.
    closing_ = true;
    if (client_) client_->blockSignals(true);
    for (Peer& peer : peers_) peer.socket->blockSignals(true);
    if (server_) server_->blockSignals(true);
    delete client_;
    for (Peer& peer : peers_) delete peer.socket;
    delete server_;
  }

  // Shared by the client and the server: the last operation on either one decides what TCP接続状態
  // returns.
  std::string state;
  // clientLabel runs on data from the server this client is connected to, serverLabel on data from
  // an accepted peer, and connectLabel once for each accepted peer.
  TEventLabel clientLabel, serverLabel, connectLabel;

  // ---- client ------------------------------------------------------------
  void Connect(const std::string& target) {
    // The socket is made once and reused by every later Connect, so its signal connections are
    // made only once.
    if (!client_) {
      client_ = new QTcpSocket(this);
      connect(client_, &QTcpSocket::connected, this, [this] { OnClientConnected(); });
      connect(client_, &QTcpSocket::disconnected, this, [this] { OnClientDisconnected(); });
      connect(client_, &QTcpSocket::readyRead, this, [this] { OnClientRead(); });
      connect(client_, &QTcpSocket::errorOccurred, this, [this] {
        // Only a failure during a pending connect is flagged. Later errors leave the state to the
        // disconnected handler.
        if (state == "接続準備中") connectFailed_ = true;
      });
    }
    // Drops any earlier connection without waiting. UpdateWake then releases the client wake
    // source, because the socket is now unconnected.
    client_->abort();
    UpdateWake();
    if (target.empty())
      syscmd::FailArgument(frm_, "接続先が設定されていません");
    const int port = Port();
    // Reset before connecting, so an error from an earlier attempt is not taken for this one.
    connectFailed_ = false;
    auto fail = [&](const std::string& reason) {
      client_->abort();
      std::string message = FormatText("TCP/IPのエラー。サーバー\"%s\"へ接続できませんでした。", {target});
      message += reason;
      throw EPino(FormatErrorMsg(frm_.base, message));
    };
    // Port returns -1 only when a service name is set but unknown.
    if (port < 0) fail("サービス名\"" + SystemText(frm_, "TCPサービス名") + "\"が見つかりません。");
    state = "接続準備中";
    const QString host = QString::fromStdString(platform::Cp932ToUtf8(target));
    // A dotted address is used as it is; any other target is a host name.
    if (target.find('.') != std::string::npos && target[0] >= '0' && target[0] <= '9') {
      client_->connectToHost(QHostAddress(host), static_cast<quint16>(port));
    } else {
      client_->connectToHost(host, static_cast<quint16>(port));
    }
    QElapsedTimer clock;
    clock.start();
    // Polls the loop in 5 ms steps until OnClientConnected sets 接続中. Each pass checks, in order:
    // the error flag; a state changed by another handler (for example 未接続 from a disconnect),
    // which becomes the reason text; 20 s elapsed; and a missing loop.
    for (;;) {
      if (state == "接続中") break;
      if (connectFailed_) fail(Reason(*client_));
      if (state != "接続準備中") fail(state);
      if (clock.elapsed() > kConnectTimeoutMs) fail("タイムアップ");
      if (!frm_.loop) fail("タイムアップ");
      if (!frm_.loop->Wait(5)) {
        // When Wait returns false, the attempt ends quietly: the socket is aborted and no error is
        // raised.
        client_->abort();
        return;
      }
    }
  }

  void Disconnect() {
    if (client_) {
      QTcpSocket* socket = client_;
      // Cleared first so OnClientRead stops using the socket. Signals are blocked so
      // OnClientDisconnected cannot overwrite 切断 with 未接続.
      client_ = nullptr;
      socket->blockSignals(true);
      socket->disconnectFromHost();
      // Waits up to 1 s for the close to finish. Deletion is then left to the event loop.
      if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(1000);
      socket->deleteLater();
    }
    // Set even when no client ever existed.
    state = "切断";
    UpdateWake();
  }

  void Send(const std::string& text) {
    auto fail = [&](const std::string& reason) {
      std::string message = "サーバーへの送信に失敗。" + reason;
      throw EPino(FormatErrorMsg(frm_.base, message));
    };
    if (!client_ || client_->state() != QAbstractSocket::ConnectedState) fail("接続されていません。");
    // The bytes go out exactly as given; a write result below 0 is Qt's failure value. flush hands
    // the buffer to the system without waiting for the peer.
    if (client_->write(text.data(), static_cast<qint64>(text.size())) < 0) fail(Reason(*client_));
    client_->flush();
  }

  // Called after the receive label changes, because the client wake source depends on
  // clientLabel.IsSet().
  void LabelsChanged() { UpdateWake(); }

  // ---- server ------------------------------------------------------------
  void StartServer() {
    // Set before any failure, so a failed start leaves 起動準備中 as the state.
    state = "起動準備中";
    if (!server_) {
      server_ = new QTcpServer(this);
      connect(server_, &QTcpServer::newConnection, this, [this] { OnServerClientConnect(); });
    }
    DropPeers();
    // Each start clears the receive label, but connectLabel is kept.
    serverLabel = TEventLabel();
    const int port = Port();
    auto fail = [&](const std::string& reason) {
      std::string message = "TCP/IPサーバーの起動に失敗。" + reason;
      throw EPino(FormatErrorMsg(frm_.base, message));
    };
    if (port < 0) fail("サービス名\"" + SystemText(frm_, "TCPサービス名") + "\"が見つかりません。");
    // A server that is already listening keeps its port, even if TCPポート has changed.
    // QHostAddress::Any listens on IPv4 and IPv6, which is why PeerAddress unmaps addresses.
    if (!server_->isListening() && !server_->listen(QHostAddress::Any, static_cast<quint16>(port))) {
      const std::string reason = server_->serverError() == QAbstractSocket::AddressInUseError
                                     ? std::string("アドレスは使用中です。")
                                     : platform::Utf8ToCp932(server_->errorString().toStdString());
      fail(reason);
    }
    state = "起動中";
    UpdateWake();
  }

  void StopServer() {
    if (server_) {
      server_->close();
      DropPeers();
      server_->deleteLater();
      // The pointer is cleared, so the next StartServer makes a fresh server.
      server_ = nullptr;
    }
    state = "停止中";
    UpdateWake();
  }

  std::string ClientList() const {
    std::string text;
    // One "ADDRESS,HOST" line per peer, in accept order, each ending in CRLF; empty when there are
    // no peers.
    for (const Peer& peer : peers_) text += peer.line + "\r\n";
    return text;
  }

  // Checks the server for TCPサーバーから送信 and TCPサーバーから切断.
  void RequireServer() {
    if (!server_ || !server_->isListening())
      throw EPino(FormatErrorMsg(frm_.base, "TCP/IPのエラー。サーバーがアクティブではありません。"));
  }

  void SendToClients(const std::string& target, const std::string& text) {
    // Every matching peer receives the text; when nothing matches, nothing is sent and no error is
    // raised.
    for (Peer& peer : peers_) {
      if (Matches(peer, target)) {
        peer.socket->write(text.data(), static_cast<qint64>(text.size()));
        peer.socket->flush();
      }
    }
  }

  void DisconnectClient(const std::string& target) {
    for (size_t i = 0; i < peers_.size(); ++i) {
      // Only the first matching peer is closed. Its signals are blocked first, so
      // OnServerClientDisconnect does not run for it.
      if (!Matches(peers_[i], target)) continue;
      QTcpSocket* socket = peers_[i].socket;
      peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(i));
      socket->blockSignals(true);
      socket->disconnectFromHost();
      socket->deleteLater();
      return;
    }
  }

 private:
  // line is computed once at accept time, so each peer costs only one reverse look-up.
  struct Peer {
    QTcpSocket* socket;
    std::string line;
  };

  // TCPポート as a number (cut toward zero), or the port of TCPサービス名
  // when that is set; -1 for an unknown service.
  int Port() {
    const std::string service = SystemText(frm_, "TCPサービス名");
    // A non-empty service name takes precedence over TCPポート.
    if (!service.empty()) {
      const servent* entry = getservbyname(platform::Cp932ToUtf8(service).c_str(), "tcp");
      // s_port is in network byte order, so "http" gives 80.
      return entry ? ntohs(static_cast<uint16_t>(entry->s_port)) : -1;
    }
    const double value = std::trunc(TfrmPino::TextToNumber(SystemText(frm_, "TCPポート")));
    // "8080.9" gives 8080; a value outside 0-65535, or one that is not finite, gives 0.
    if (!std::isfinite(value) || value < 0 || value > 65535) return 0;
    return static_cast<int>(value);
  }

  static bool Matches(const Peer& peer, const std::string& target) {
    const size_t comma = peer.line.find(',');
    const std::string address(TrimBlanks(std::string_view(peer.line).substr(0, comma)));
    const std::string host =
        comma == std::string::npos ? std::string() : std::string(TrimBlanks(std::string_view(peer.line).substr(comma + 1)));
    return target == address || JUpperCase(target) == JUpperCase(host);
  }

  void DropPeers() {
    for (Peer& peer : peers_) {
      peer.socket->blockSignals(true);
      peer.socket->disconnectFromHost();
      peer.socket->deleteLater();
    }
    peers_.clear();
  }

  // While they can run script code, a listening server and a client with a
  // receive label keep a headless script waiting for them.
  void UpdateWake() {
    // Does nothing when there is no loop, or while the destructor runs.
    if (!frm_.loop || closing_) return;
    const bool server = server_ && server_->isListening();
    // The client holds a wake source only while its socket is not unconnected and a receive label
    // is set.
    const bool client = client_ && client_->state() != QAbstractSocket::UnconnectedState && clientLabel.IsSet();
    Toggle(serverWake_, server);
    Toggle(clientWake_, client);
  }
  void Toggle(int& source, bool wanted) {
    // A source value of 0 means none is held. Adding and removing happen only on a change, so each
    // id is removed once.
    if (wanted && !source) source = frm_.loop->AddWakeSource();
    if (!wanted && source) {
      frm_.loop->RemoveWakeSource(source);
      source = 0;
    }
  }

  void OnClientConnected() {
    if (closing_) return;
    state = "接続中";
    // Cached so every later read reports the same TCP送信元 without a new look-up.
    peerLine_ = PeerLine(*client_);
    UpdateWake();
  }
  void OnClientDisconnected() {
    if (closing_) return;
    state = "未接続";
    UpdateWake();
  }
  void OnClientRead() {
    if (closing_ || !client_) return;
    // readAll returns whatever is buffered, which may be part of a message or several messages.
    // The variables are set even when no label is set.
    const QByteArray bytes = client_->readAll();
    SetSystemText(frm_, "TCP文字列", bytes.toStdString());
    SetSystemText(frm_, "TCP送信元", peerLine_);
    if (clientLabel.IsSet()) RunSocketEvent(frm_, clientLabel);
  }

  void OnServerClientConnect() {
    if (closing_ || !server_) return;
    // Drains every pending connection, because one newConnection signal may stand for several.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      // Reparented so the socket's lifetime no longer follows the server's, which StopServer
      // deletes.
      socket->setParent(this);
      const std::string line = PeerLine(*socket);
      peers_.push_back(Peer{socket, line});
      // The QPointer becomes null once the socket is deleted, so a signal that arrives afterwards
      // is ignored.
      QPointer<QTcpSocket> guarded(socket);
      connect(socket, &QTcpSocket::readyRead, this, [this, guarded] {
        if (guarded) OnServerClientRead(guarded);
      });
      connect(socket, &QTcpSocket::disconnected, this, [this, guarded] {
        if (guarded) OnServerClientDisconnect(guarded);
      });
      // The label runs before the next pending connection is taken, with TCP送信元 set to this peer's
      // line.
      if (connectLabel.IsSet()) {
        SetSystemText(frm_, "TCP送信元", line);
        RunSocketEvent(frm_, connectLabel);
      }
    }
  }
  void OnServerClientDisconnect(QTcpSocket* socket) {
    if (closing_) return;
    for (size_t i = 0; i < peers_.size(); ++i) {
      if (peers_[i].socket != socket) continue;
      // What it sent before it closed is still read.
      if (socket->bytesAvailable() > 0) OnServerClientRead(socket);
      for (size_t j = 0; j < peers_.size(); ++j) {
        if (peers_[j].socket == socket) {
          peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(j));
          break;
        }
      }
      socket->deleteLater();
      return;
    }
  }
  void OnServerClientRead(QTcpSocket* socket) {
    if (closing_) return;
    std::string line;
    for (const Peer& peer : peers_) {
      // The line stays empty if the socket is no longer listed.
      if (peer.socket == socket) line = peer.line;
    }
    const QByteArray bytes = socket->readAll();
    // An empty read changes no variables and runs no label.
    if (bytes.isEmpty()) return;
    SetSystemText(frm_, "TCP文字列", bytes.toStdString());
    SetSystemText(frm_, "TCP送信元", line);
    if (serverLabel.IsSet()) RunSocketEvent(frm_, serverLabel);
  }

  TfrmPino& frm_;
  QTcpSocket* client_ = nullptr;
  QTcpServer* server_ = nullptr;
  std::vector<Peer> peers_;
  std::string peerLine_;
  bool connectFailed_ = false;
  bool closing_ = false;
  int clientWake_ = 0, serverWake_ = 0;
};

// Creates the link on the first TCP command of an interpreter state.
TTcpLink& Link(TfrmPino& frm) { return RunState<TTcpLink>(frm); }

void CmdTcpConnect(TfrmPino& frm) {
  // The target is trimmed, while text passed to TCP送信 is sent untrimmed.
  const std::string target(TrimBlanks(frm.GetArgStr()));
  Link(frm).Connect(target);
}

void CmdTcpDisconnect(TfrmPino& frm) { Link(frm).Disconnect(); }

void CmdTcpConnectionState(TfrmPino& frm) { frm.SetResult(Link(frm).state, "s"); }

void CmdTcpSend(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  Link(frm).Send(text);
}

void CmdTcpSetReceiveHandler(TfrmPino& frm) {
  TTcpLink& link = Link(frm);
  SetEventLabel(frm, link.clientLabel);
  link.LabelsChanged();
}

void CmdTcpServerStart(TfrmPino& frm) { Link(frm).StartServer(); }

void CmdTcpServerStop(TfrmPino& frm) { Link(frm).StopServer(); }

void CmdTcpServerListClients(TfrmPino& frm) { frm.SetResult(Link(frm).ClientList(), "s"); }

void CmdTcpServerSend(TfrmPino& frm) {
  // The text argument comes before the target. An empty target is rejected before the server
  // check.
  const std::string text = frm.GetArgStr();
  const std::string target(TrimBlanks(frm.GetArgStr()));
  TTcpLink& link = Link(frm);
  if (target.empty()) throw EPino(FormatErrorMsg(frm.base, "TCP/IPのエラー。相手先が設定されていません"));
  link.RequireServer();
  link.SendToClients(target, text);
}

void CmdTcpServerDisconnect(TfrmPino& frm) {
  const std::string target(TrimBlanks(frm.GetArgStr()));
  TTcpLink& link = Link(frm);
  if (target.empty()) syscmd::FailArgument(frm, "相手先が設定されていません");
  link.RequireServer();
  link.DisconnectClient(target);
}

void CmdTcpServerSetReceiveHandler(TfrmPino& frm) { SetEventLabel(frm, Link(frm).serverLabel); }

void CmdTcpServerSetConnectHandler(TfrmPino& frm) { SetEventLabel(frm, Link(frm).connectLabel); }

}  // namespace

void RegisterTcpCommands(HandlerTable& table) {
  // Maps the interpreter's command numbers to the handlers above.
  table.Set(356, CmdTcpConnect);
  table.Set(357, CmdTcpDisconnect);
  table.Set(358, CmdTcpConnectionState);
  table.Set(359, CmdTcpSend);
  table.Set(360, CmdTcpSetReceiveHandler);
  table.Set(361, CmdTcpServerStart);
  table.Set(362, CmdTcpServerStop);
  table.Set(363, CmdTcpServerListClients);
  table.Set(364, CmdTcpServerSend);
  table.Set(365, CmdTcpServerSetReceiveHandler);
  table.Set(371, CmdTcpServerSetConnectHandler);
  table.Set(405, CmdTcpServerDisconnect);
}

}  // namespace pino
