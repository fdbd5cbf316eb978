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
// Image effects, text into pictures, the translucent copy, screen fades.
void RegisterEffectCommands(HandlerTable& table);
// Sound, media players, MCI command strings, MML.
void RegisterMediaCommands(HandlerTable& table);
// Tab pages, a browser's history and document, tree nodes by path, a
// grid's whole-row selection.
void RegisterTabTreeGridCommands(HandlerTable& table);
// Menu items on the menu bar, under items and pop-up parts.
void RegisterMenuCommands(HandlerTable& table);
// The rich edit's selection format and saving; undo, cut, copy, paste and
// select-all on the text parts.
void RegisterEditCommands(HandlerTable& table);
// Printing: pictures, text and drawing on the printer's page.
void RegisterPrintCommands(HandlerTable& table);

// The editor part's property dialog and its settings in INI files.
void RegisterEditorPartCommands(HandlerTable& table);

}  // namespace pino
