// The texts behind the packing commands: encrypted text files and the entry
// lists that say which files go into a container.
//
// An encrypted text file is the byte cipher with the encrypt-and-save key
// (see cipher.h) over the text's length as a little-endian u32 followed by
// the text's bytes; the empty text is the empty file.
//
// An entry list names one file per line: either a path alone, or a container
// entry line "path=name=flag" (see file_mix.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

// The bytes of the encrypted file of a text. False for a text too long for
// the length field.
bool EncryptText(std::string_view text, std::string& bytes);

// The text of an encrypted file's bytes. False when the bytes are no
// encrypted text: shorter than the length field, or a length field that does
// not match the bytes that follow it. Empty bytes give the empty text.
bool DecryptText(std::string_view bytes, std::string& text);

// The container entry lines of a joining list. When the list holds a ",",
// every "," stands for "="; lines are trimmed of blanks and empty lines left
// out; a line holding "=" is an entry line as it stands, any other line is a
// path stored under its own file name, unscrambled ("path=name=0"). The
// searches step over double-byte characters.
std::vector<std::string> JoinListEntryLines(std::string_view list);

// The container entry lines of a program's file list: the script as
// "pinotaru.pnt", scrambled, then each line of the list (trimmed, empty
// lines left out). A line holding "=" keeps its name and flag; any other
// line is stored under its own file name, scrambled. Every path (the
// script's included) goes through resolve, which finds the file the script
// means.
std::vector<std::string> ProgramEntryLines(std::string_view scriptPath, std::string_view list,
                                           const std::function<std::string(std::string_view)>& resolve);

// The path part of an entry line (all of a line without "=").
std::string EntryLinePath(std::string_view line);

// The first path of the entry lines that cannot be read as a file, or ""
// when every one can.
std::string FirstUnreadableEntry(const std::vector<std::string>& lines);

}  // namespace pino
