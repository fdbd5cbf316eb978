// The handler registrations of the window layer.
#pragma once

#include "core/pino.h"

namespace pino {

// Parts: creation, destruction, property entry points, placement.
void RegisterPartCommands(HandlerTable& table);
// The main window and form parts as windows.
void RegisterWindowCommands(HandlerTable& table);
// Drawing, colours and text at the cursor.
void RegisterDrawingCommands(HandlerTable& table);
// Saving, capturing, copying and resizing images; icons; readable formats.
void RegisterImageCommands(HandlerTable& table);
// Sound, media players, MCI command strings, MML.
void RegisterMediaCommands(HandlerTable& table);
// Printing: pictures, text and drawing on the printer's page.
void RegisterPrintCommands(HandlerTable& table);

}  // namespace pino
