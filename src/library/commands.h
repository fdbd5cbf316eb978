// Command handlers of the text and data library; the application adds them
// to the handler table (AddHandlerRegistration).
#pragma once

namespace pino {

class HandlerTable;

void RegisterTableCommands(HandlerTable& table);
void RegisterArrayCommands(HandlerTable& table);
void RegisterMathCommands(HandlerTable& table);
void RegisterDateCommands(HandlerTable& table);
void RegisterRegexCommands(HandlerTable& table);
void RegisterXmlCommands(HandlerTable& table);
void RegisterStringCommands(HandlerTable& table);

}  // namespace pino
