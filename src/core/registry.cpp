// Registration of the built-in words and the handler table.
#include "core/registry.h"

#include <algorithm>
#include <stdexcept>

#include "core/commands/dialog_commands.h"
#include "core/errors.h"
#include "core/startup.h"

namespace pino {

void RegisterControlCommands(HandlerTable& table);  // commands/control_commands.cpp
void RegisterWaitCommands(HandlerTable& table);     // commands/wait_commands.cpp
void RegisterFunctionCommands(HandlerTable& table); // commands/function_commands.cpp
void RegisterIncludeCommands(HandlerTable& table);  // commands/include_commands.cpp
void RegisterErrorCommands(HandlerTable& table);    // commands/error_commands.cpp

namespace {

// The areas whose handlers live in the core itself.
constexpr HandlerRegistration kCoreRegistrations[] = {
    RegisterControlCommands,
    RegisterWaitCommands,
    RegisterFunctionCommands,
    RegisterDialogCommands,
    RegisterIncludeCommands,
    RegisterErrorCommands,
};

std::vector<HandlerRegistration>& ExtraRegistrations() {
  static std::vector<HandlerRegistration> list;
  return list;
}

const FixedPlatformValues& DefaultPlatform() {
  static const FixedPlatformValues values;
  return values;
}

PHashNode RegisterSystemWord(THashPn& words, TManagementNumbers& numbers, std::string_view name, std::string value,
                             std::string_view typeTag, int number, bool constant) {
  numbers.Mark(name, number);
  PHashNode node = THashNode::Create(std::string(name), constant, ProgPos(), kWordVariable, -1, std::string(typeTag),
                                     std::move(value), std::string());
  words.Add(node);
  return node;
}

// Every command but the last (特殊フォルダ取得, registered after the
// system words), made when a script first names it.
class TPendingCommands final : public TPendingWords {
 public:
  size_t Count() const override { return BuiltinCommands().size() - 1; }
  int Find(std::string_view name) const override {
    const int index = FindBuiltinCommand(name);
    return static_cast<size_t>(index) < Count() ? index : -1;
  }
  std::string_view Name(size_t number) const override { return BuiltinCommandStoredName(number); }
  PHashNode Make(size_t number) const override {
    const BuiltinCommand& command = BuiltinCommands()[number];
    return THashNode::NewCommand(command.name, command.pattern, command.id);
  }
};

const TPendingCommands& PendingCommands() {
  static const TPendingCommands commands;
  return commands;
}

}  // namespace

void AddHandlerRegistration(HandlerRegistration registration) {
  auto& list = ExtraRegistrations();
  if (registration && std::find(list.begin(), list.end(), registration) == list.end()) list.push_back(registration);
}

void NopCommandHandler(TfrmPino&) {}

void InitCommandHandlers(HandlerTable& table) {
  table = HandlerTable();
  for (int id : kNopHandlerIds) table.Set(id, NopCommandHandler);
  for (HandlerRegistration registration : kCoreRegistrations) registration(table);
  for (HandlerRegistration registration : ExtraRegistrations()) registration(table);
  for (const SharedHandler& shared : kSharedHandlerIds) table.Set(shared.id, table.Get(shared.sameAs));
}

void TManagementNumbers::Mark(std::string_view name, int number) {
  if (number < 0 || number >= kManagementNumberLimit) throw std::out_of_range("Range check error");
  if (used_[static_cast<size_t>(number)])
    throw std::runtime_error(std::string(name) + "は既に使われている管理番号" + std::to_string(number) + "が指定されてます。");
  used_[static_cast<size_t>(number)] = true;
}

PHashNode RegisterCommand(THashPn& words, std::string_view name, std::string_view pattern, int id) {
  PHashNode node = THashNode::NewCommand(name, pattern, id);
  words.Add(node);
  return node;
}

PHashNode RegisterSystemVariable(THashPn& words, TManagementNumbers& numbers, std::string_view name,
                                 std::string value, std::string_view typeTag, int number) {
  return RegisterSystemWord(words, numbers, name, std::move(value), typeTag, number, false);
}

PHashNode RegisterSystemConstant(THashPn& words, TManagementNumbers& numbers, std::string_view name,
                                 std::string value, std::string_view typeTag, int number) {
  return RegisterSystemWord(words, numbers, name, std::move(value), typeTag, number, true);
}

CommandLineText GetCommandLineText(const TPinoBase& base, std::span<const std::string> parameters) {
  CommandLineText result;
  const CommandLineOptions options = ParseCommandLine(parameters);
  const int n = StartedParameterIndex(options, base.packedFlag, base.defaultScriptFlag);
  const size_t first = static_cast<size_t>(std::max(n, 0));
  for (size_t i = first; i < parameters.size(); ++i) {
    if (i > first) result.text += "\r\n";
    result.text += parameters[i];
  }
  std::string path = n >= 0 && static_cast<size_t>(n) < parameters.size() ? parameters[static_cast<size_t>(n)] : "";
  // A script loaded from a file keeps its absolute name (the current folder
  // has already moved to the script's folder), so its folder is taken from
  // there; other paths are made absolute against the current folder.
  if (!base.packedFlag && !base.defaultScriptFlag && !base.fileName.empty() && base.fileName[0] == '/')
    path = base.fileName;
  else if (!path.empty())
    path = AbsolutePath(path);
  result.programPath = path;
  result.folder = FolderOf(path);
  return result;
}

void TfrmPino::RegisterBuiltinWords() {
  TManagementNumbers numbers;
  numbers.Clear();
  InitCommandHandlers(handlers);

  const IPlatformValues& values = platform ? *platform : DefaultPlatform();
  THashPn& words = base.words;

  const auto commands = BuiltinCommands();
  // A script names a few of the commands: into an empty table they go as
  // pending words, each made when first looked up. Made now: the branch
  // words the interpreter holds, and the few whose stored name another
  // name normalises to (the table counts those names as it adds them).
  const bool pending = words.Global().Count() == 0 && !commands.empty();
  // The words made now: the commands (with pending ones, the few above),
  // the system words and 母艦.
  const size_t madeNow = (pending ? 16 : commands.size()) + SystemWords().size() + 1;
  words.Global().Reserve(static_cast<size_t>(words.Global().Count()) + madeNow);
  const TWordBatch batch(madeNow);
  if (pending) words.Global().AddPending(PendingCommands());
  const auto noteBranchWord = [&](std::string_view name, const PHashNode& node) {
    if (name == "もし") base.ifWord = node;
    else if (name == "ならば") base.thenWord = node;
    else if (name == "なら") base.thenShortWord = node;
    else if (name == "違えば") base.elseWord = node;
    else if (name == "でなければ") base.elseAltWord = node;
  };
  const auto registerCommand = [&](const BuiltinCommand& command) {
    noteBranchWord(command.name, RegisterCommand(words, command.name, command.pattern, command.id));
  };
  // Every command but the last, then the system words, then the last
  // command (特殊フォルダ取得).
  if (pending) {
    // Made in any order, each takes its place.
    for (size_t i = 0; i + 1 < commands.size(); ++i)
      if (!BuiltinCommandStoredNameIsNormal(i)) words.Global().Find(BuiltinCommandStoredName(i), false);
    for (std::string_view name : {"もし", "ならば", "なら", "違えば", "でなければ"})
      noteBranchWord(name, words.Global().Find(name, true));
  } else {
    for (size_t i = 0; i + 1 < commands.size(); ++i) registerCommand(commands[i]);
  }

  const std::vector<std::string> parameters = values.CommandLineParameters();
  const CommandLineText commandLine = GetCommandLineText(base, parameters);
  for (const SystemWordDef& word : SystemWords()) {
    std::string value = SystemWordInitialValue(word, values, commandLine.text, commandLine.folder);
    PHashNode node = RegisterSystemWord(words, numbers, word.name, std::move(value), word.typeTag, word.number,
                                        word.constant);
    if (word.held != HeldWord::None) base.Held(word.held) = node;
    if (word.computed == ComputedValue::ScriptFolder) base.baseFolder = node->Text();
  }
  base.programPath = commandLine.programPath;

  if (!commands.empty()) registerCommand(commands.back());

  // The main window as a part: record 0 of the part list and the reserved
  // part word 母艦.
  // A later start finds the record of the earlier one.
  TObjNode* mainRecord = base.parts.FindByName("母艦");
  if (!mainRecord) {
    auto record = std::make_unique<TObjNode>();
    record->name = "母艦";
    record->kind = 7;  // フォーム
    record->id = base.parts.Count();
    mainRecord = record.get();
    base.parts.Add(std::move(record));
  }
  PHashNode mainWord =
      THashNode::Create("母艦", true, ProgPos(), kWordPart, 0, "メインフォーム", std::string(), std::string());
  mainWord->part = mainRecord;
  words.Add(mainWord);

  if (base.Held(HeldWord::So)) base.Held(HeldWord::So)->id = -1;
}

}  // namespace pino
