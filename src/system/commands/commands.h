// Command handlers of the files-and-system area; the application adds them
// to the handler table (AddHandlerRegistration).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pino {

class HandlerTable;
class TfrmPino;

// Files, folders, paths and enumeration.
void RegisterFileCommands(HandlerTable& table);
// File handles.
void RegisterHandleCommands(HandlerTable& table);
// Containers, stand-alone programs and encrypted text files.
void RegisterPackCommands(HandlerTable& table);
// The registry and file associations (adds the INI commands too).
void RegisterRegistryCommands(HandlerTable& table);
// INI files and the main window's placement.
void RegisterIniCommands(HandlerTable& table);
// Starting programs, windows and key sending.
void RegisterProcessCommands(HandlerTable& table);
// FTP session and HTTP requests.
void RegisterFtpCommands(HandlerTable& table);
void RegisterHttpCommands(HandlerTable& table);
// Named shared memory blocks.
void RegisterSharedMemoryCommands(HandlerTable& table);
// User, computer and network names.
void RegisterLanCommands(HandlerTable& table);
// Sending and receiving mail.
void RegisterMailCommands(HandlerTable& table);
// Databases (SQLite and ODBC).
void RegisterDbCommands(HandlerTable& table);
// The spreadsheet and word-processor commands.
void RegisterOfficeCommands(HandlerTable& table);

// Helpers the handler files share.
namespace syscmd {

// The file-access check; true when the operation is refused.
bool Refused(TfrmPino& frm, std::string_view path, std::string_view question);
// The security level, read from "security.ini" when no check has read it yet.
int32_t SecurityLevel(TfrmPino& frm);
// name in double-quote characters.
std::string Quoted(std::string_view name);
// EPino with "ファイル"NAME"の、読み込みか書き込みに、失敗しました。" as an
// error line.
[[noreturn]] void FailReadWrite(TfrmPino& frm, std::string_view name);
// Replaces the file name (a link: its target) with bytes, written under a
// temporary name and renamed over it, so a failed write never leaves a
// half-written file; the file keeps its permissions. Failing raises
// FailReadWrite.
void ReplaceFileContents(TfrmPino& frm, const std::string& name, std::string_view bytes);
// The running command's name.
std::string RunningCommandName(TfrmPino& frm);
// Starts a program, script, document or address as 起動 does; a warning
// when it could not be started.
void LaunchProgram(TfrmPino& frm, std::string text);
// EPino with ""NAME"命令の引数に誤りがあります。" and detail as an error line.
[[noreturn]] void FailArgument(TfrmPino& frm, std::string_view detail);

}  // namespace syscmd

}  // namespace pino
