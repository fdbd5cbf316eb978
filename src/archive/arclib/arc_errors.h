// The results of our archiver libraries: 0 for success, else a code of the
// common archiver interface's error range, with a message the caller finds
// in its output buffer.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pino::arclib {

inline constexpr int kArcErrCannotWrite = 0x8013;
inline constexpr int kArcErrArcFileOpen = 0x8018;
inline constexpr int kArcErrNotArcFile = 0x8019;
inline constexpr int kArcErrCommandName = 0x801C;
inline constexpr int kArcErrBufferTooSmall = 0x801D;
inline constexpr int kArcErrUserCancel = 0x8020;
inline constexpr int kArcErrNotOpened = 0x8021;
inline constexpr int kArcErrNotSupport = 0x8023;
inline constexpr int kArcErrDangerousPath = 0x8026;
inline constexpr int kArcErrResponseRead = 0x802A;
inline constexpr int kArcErrNotFound = 0x802B;

// FindFirst and FindNext: no (further) entry.
inline constexpr int kArcNoMoreEntries = -1;

// Messages; a "%s" stands for the name it concerns.
inline constexpr std::string_view kMsgArchiveOpen = "書庫\"%s\"を開けません。";
inline constexpr std::string_view kMsgArchiveBroken = "書庫\"%s\"は壊れているか、扱えない形式です。";
inline constexpr std::string_view kMsgDangerousPath = "危険なパスの項目\"%s\"は展開しませんでした。";
inline constexpr std::string_view kMsgEntryBroken = "壊れた項目\"%s\"は展開しませんでした。";
inline constexpr std::string_view kMsgCannotWrite = "ファイル\"%s\"に書き込めません。";
inline constexpr std::string_view kMsgUnknownCommand = "コマンド\"%s\"は使えません。";
inline constexpr std::string_view kMsgListUnreadable = "ファイル一覧\"%s\"を読めません。";
inline constexpr std::string_view kMsgNoArchive = "書庫の名前がありません。";
inline constexpr std::string_view kMsgFileNotFound = "ファイル\"%s\"が見つかりません。";
inline constexpr std::string_view kMsgFileUnreadable = "ファイル\"%s\"を読めません。";
inline constexpr std::string_view kMsgNoEntry = "書庫に\"%s\"はありません。";
inline constexpr std::string_view kMsgCancelled = "処理を中止しました。";

// The message with its "%s" replaced by arg (taken as it stands: a "%" in a
// name is not a format).
std::string FormatArcMessage(std::string_view message, std::string_view arg);

class ArcFailure : public std::runtime_error {
 public:
  ArcFailure(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace pino::arclib
