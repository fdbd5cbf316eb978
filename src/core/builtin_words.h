// The built-in vocabulary as data: every command name with its handler id and
// argument pattern, every system variable and constant with its initial value,
// and the facts of the handler table (which ids have a handler). The routine
// that enters these words into the word table reads them from here; nothing
// in this file touches the word table itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

// ---------------------------------------------------------------------------
// Commands

// One registration of a command name. Several names may share an id
// (aliases); an alias may have a pattern of its own. The name is written as
// users write it; the word table stores it normalised (言う as 言).
struct BuiltinCommand {
  std::string_view name;     // CP932
  std::string_view pattern;  // argument pattern ("?と", "?から,?へ"), empty: no arguments
  int id;                    // handler id
};

// All command names in registration order; 特殊フォルダ取得 is the last one.
std::span<const BuiltinCommand> BuiltinCommands();

inline constexpr std::size_t kBuiltinCommandCount = 563;

// The index in BuiltinCommands() of the command the word table stores under
// this name (its normalised form, as NormalizeWordName gives it), or -1.
// The index is worked out when the program is compiled, so finding a command
// costs no table made at start.
int FindBuiltinCommand(std::string_view storedName);
// The name the word table stores a command under.
std::string_view BuiltinCommandStoredName(std::size_t index);
// True when that name normalises to itself.
bool BuiltinCommandStoredNameIsNormal(std::size_t index);
inline constexpr std::size_t kBuiltinCommandIdCount = 531;  // distinct ids reachable by name

// ---------------------------------------------------------------------------
// Handler table

// The handler table has one slot per id 0..600.
inline constexpr int kHandlerSlotCount = 601;
// Slots above this id stay empty.
inline constexpr int kLastHandlerId = 545;
// Ids up to kLastHandlerId that have no handler; no name refers to them.
inline constexpr std::array<int, 5> kEmptyHandlerIds = {177, 289, 386, 387, 388};
inline constexpr int kHandlerCount = kLastHandlerId + 1 - static_cast<int>(kEmptyHandlerIds.size());  // 541

// Ids whose handler does nothing. 19 ならば, 20 違えば/でなければ and 200 なら are
// acted on by the executor; their handler runs only when such a word ends a
// statement by itself. The others have no name.
inline constexpr std::array<int, 11> kNopHandlerIds = {19, 20, 200, 43, 199, 201, 204, 205, 316, 447, 480};

// Commands a planned statement may do without running their handler.
inline constexpr int kReturnId = 3;            // 戻る
inline constexpr int kLocalVariablesId = 518;  // ローカル変数
inline constexpr int kGetArgumentId = 519;     // 引数得る
// Kept whole with the case lines after it by the executor.
inline constexpr int kConditionalBranchId = 369;  // 条件分岐

// Ids without a name that reuse the handler of another id: 202 that of
// 37 (読む/開く), 203 that of 38 (書く/保存).
struct SharedHandler {
  int id;
  int sameAs;
};
inline constexpr std::array<SharedHandler, 2> kSharedHandlerIds = {{{202, 37}, {203, 38}}};

// True when the handler table holds a handler (possibly the empty one) for id.
constexpr bool HasHandlerSlot(int id) {
  if (id < 0 || id > kLastHandlerId) return false;
  for (int e : kEmptyHandlerIds)
    if (e == id) return false;
  return true;
}

constexpr bool IsNopHandlerId(int id) {
  for (int n : kNopHandlerIds)
    if (n == id) return true;
  return false;
}

// ---------------------------------------------------------------------------
// System variables and constants

// System words whose node the interpreter state keeps, so the interpreter and
// the handlers read and write them without a lookup. HeldWord::None marks a
// word that is not kept; kHeldWordCount sizes an array indexed by HeldWord.
enum class HeldWord : std::uint8_t {
  AndThen,             // そして
  PreventClose,        // 終了不可能
  LoopCount,           // 回数
  ErrorMessage,        // エラーメッセージ
  ErrorLine,           // エラー行
  TabWidth,            // タブ文字の個数
  NoLineStartChars,    // 禁則処理の行頭禁止文字
  MatchCount,          // マッチ数
  DialogCancelValue,   // ダイアログキャンセルの値
  DialogImeState,      // ダイアログIMEの状態
  DialogInitialValue,  // ダイアログ初期値
  TableFieldNames,     // 表フィールド名
  ShowOutputFile,      // 表示出力先
  TextColor,           // 文字色
  TextSize,            // 文字サイズ
  TextFont,            // 文字書体
  PenColor,            // ペン色
  PenWidth,            // ペン太さ
  FillColor,           // 塗り色
  JpegQuality,         // JPEG圧縮率
  PartSpacing,         // 部品配置間隔
  MouseX,              // マウスX
  MouseY,              // マウスY
  PressedKey,          // 押されたキー
  PressedShiftKeys,    // 押された特殊キー
  EventObject,         // イベントオブジェクト
  EventValue,          // イベントの値
  BrowserAllowNavigate,  // ブラウザURL移動許可
  BrowserTargetUrl,      // ブラウザ移動先URL
  BrowserNewWindow,      // ブラウザ新規ブラウザ
  MediaRepeat,         // 演奏繰り返し
  DbProvider,          // DBプロバイダ
  DbDataSource,        // DBデータソース
  DbUserId,            // DBユーザーID
  DbPassword,          // DBパスワード
  CompressOptions,     // 圧縮オプション
  ExtractOptions,      // 解凍オプション
  SfxOptions,          // 自己解凍書庫オプション
  ShowProgressDialog,  // 進行度表示ダイアログ
  DdeFileName,         // DDEファイル名
  DdeText,             // DDE文字列
  Sore,                // それ
  So,                  // そ
  None,
};
inline constexpr std::size_t kHeldWordCount = static_cast<std::size_t>(HeldWord::None);  // 43

// Shell folders a system constant names.
enum class SpecialFolder : std::uint8_t {
  Desktop,
  Personal,  // documents
  StartMenu,
  Startup,
  SendTo,
  Windows,
  System,
  Temp,
  Favorites,
  Recent,
  Fonts,
  MyMusic,
  MyPictures,
};

// Where the initial value of a system word comes from when it is not a
// literal: taken from the platform (or the start-up state) at registration.
enum class ComputedValue : std::uint8_t {
  None,           // the literal initialValue
  SystemColor,    // decimal colour number of system colour `systemColor`
  ScreenWidth,    // decimal pixels
  ScreenHeight,   // decimal pixels
  CommandLine,    // parameters from the started file on, one per line
  OsText,         // the operating system's name
  RuntimeFolder,  // folder of the runtime executable
  ScriptFolder,   // folder of the started script or program; also the base folder
  Folder,         // special folder `folder`
};

struct SystemWordDef {
  std::string_view name;          // CP932, stored as written (not normalised)
  std::string_view initialValue;  // literal default (empty for computed values)
  std::string_view typeTag;       // "s", "e" or empty
  int number;                     // management number 0..255, unique
  bool constant;                  // registered reserved (read-only for scripts)
  ComputedValue computed;
  int systemColor;       // system colour index when computed == SystemColor, else -1
  SpecialFolder folder;  // meaningful when computed == Folder
  HeldWord held;         // HeldWord::None when the interpreter keeps no reference
};

// All system variables and constants in registration order.
std::span<const SystemWordDef> SystemWords();

inline constexpr std::size_t kSystemWordCount = 137;
// Management numbers are checked against a table of this many flags.
inline constexpr int kManagementNumberLimit = 256;

// Build data shown by ぴのたるバージョン and ぴのたる最終更新日.
inline constexpr std::string_view kPinotaruVersion = "1.0.0";
inline constexpr std::string_view kPinotaruReleaseDate = "2026/12/12";

// ---------------------------------------------------------------------------
// Values the platform supplies at registration

// Values the running system supplies. Texts are CP932; folders use "/"
// separators.
class IPlatformValues {
 public:
  virtual ~IPlatformValues() = default;
  // Colour number of a system colour (red in bits 0-7, green 8-15, blue
  // 16-23); 0 for an index the system does not know.
  virtual std::uint32_t SystemColor(int index) const = 0;
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // Program parameters; [0] is the executable.
  virtual std::vector<std::string> CommandLineParameters() const = 0;
  virtual std::string OsText() const = 0;
  // Folder of the runtime executable.
  virtual std::string RuntimeFolder() const = 0;
  // Path of a special folder; empty when the system does not know it.
  virtual std::string SpecialFolderPath(SpecialFolder folder) const = 0;
};

// Fixed, machine-independent values for tests (the runtime puts the user's
// real folders in, from the environment, in either mode):
//   system colours: the classic Windows standard scheme (e.g. highlight
//     RGB(10,36,106), window RGB(255,255,255), menu RGB(212,208,200));
//   screen: 1024 x 768;  OS text: "Linux";
//   runtime folder: /opt/pinotaru/;
//   command line: /opt/pinotaru/pinotaru /home/user/script.pnt;
//   folders: desktop /home/user/Desktop/, documents /home/user/Documents/,
//     start menu /home/user/.local/share/applications/, startup
//     /home/user/.config/autostart/, send-to /home/user/.local/share/SendTo/,
//     Windows /usr/, system /usr/lib/, temporary /tmp/, favourites
//     /home/user/.local/share/Favorites/, recent /home/user/.local/share/recent/,
//     fonts /usr/share/fonts/, music /home/user/Music/, pictures
//     /home/user/Pictures/.
// The members are public so that a test, or a headless run that passes on
// its real command line and executable folder, can change them.
class FixedPlatformValues : public IPlatformValues {
 public:
  FixedPlatformValues();

  std::uint32_t SystemColor(int index) const override;
  int ScreenWidth() const override { return screenWidth; }
  int ScreenHeight() const override { return screenHeight; }
  std::vector<std::string> CommandLineParameters() const override { return commandLine; }
  std::string OsText() const override { return osText; }
  std::string RuntimeFolder() const override { return runtimeFolder; }
  std::string SpecialFolderPath(SpecialFolder folder) const override;

  int screenWidth = 1024;
  int screenHeight = 768;
  std::string osText = "Linux";
  std::string runtimeFolder = "/opt/pinotaru/";
  std::vector<std::string> commandLine;
  std::array<std::string, 13> folders;  // indexed by SpecialFolder
};

// Initial value of a system word: its literal, or the value taken from the
// platform. Folders get a trailing "/" when missing; a folder the system does
// not know becomes "/". The command-line text and the started script's folder
// depend on how the script was found, so the caller passes them.
std::string SystemWordInitialValue(const SystemWordDef& word, const IPlatformValues& platform,
                                   std::string_view commandLineText, std::string_view scriptFolder);

}  // namespace pino
