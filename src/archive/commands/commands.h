// Command handlers of the archive area; the application adds them to the
// handler table (AddHandlerRegistration).
#pragma once

namespace pino {

class HandlerTable;

// 圧縮, 解凍 and 自己解凍書庫作成.
void RegisterArchiveCommands(HandlerTable& table);

}  // namespace pino
