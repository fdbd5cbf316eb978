// Command handlers of the socket layer (DDE over local sockets, TCP); the
// application adds them to the handler table (AddHandlerRegistration).
#pragma once

namespace pino {

class HandlerTable;

// DDE送信 and DDEサーバー作成.
void RegisterDdeCommands(HandlerTable& table);
// The TCP client and server.
void RegisterTcpCommands(HandlerTable& table);

}  // namespace pino
