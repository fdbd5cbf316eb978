// Program text brought in while the program runs: 取り込む (a file, whose
// labels stay defined) and ぴのたるする (a text, run once).
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "core/startup.h"

namespace pino {

namespace {

// Nested program texts inside each other (a run text that runs itself, an
// included file that includes again) end with the interpreter's stack-full
// error long before the C++ stack would.
constexpr int kMaxNestedTexts = 200;
int nestedTexts = 0;

// Runs a program text from its start, under a file name, in a fresh
// run-control frame with an empty argument stack. The program counter, the
// running file name, the source, the frame and the calling statement's
// arguments are restored afterwards, also when the run raises.
class NestedTextRun {
 public:
  NestedTextRun(TfrmPino& frm, std::string fileName) : frm_(frm), base_(frm.base) {
    if (nestedTexts >= kMaxNestedTexts)
      throw EPino(FormatErrorMsg(base_, "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
    ++nestedTexts;
    savedFile_ = std::exchange(base_.fileName, std::move(fileName));
    savedSource_ = base_.source;
    savedPc_ = base_.pc;
    savedArgs_ = std::exchange(base_.args.Items(), {});
  }
  ~NestedTextRun() {
    if (framePushed_) base_.runControl.PopFrame();
    base_.fileName = std::move(savedFile_);
    base_.source = std::move(savedSource_);
    base_.pc = std::move(savedPc_);
    base_.args.Items() = std::move(savedArgs_);
    --nestedTexts;
  }
  NestedTextRun(const NestedTextRun&) = delete;
  NestedTextRun& operator=(const NestedTextRun&) = delete;

  void Run(const ProgText& text) {
    base_.pc = ProgPos(text, 0);
    base_.runControl.PushFrame();
    framePushed_ = true;
    frm_.RunProgram();
  }

 private:
  TfrmPino& frm_;
  TPinoBase& base_;
  std::string savedFile_;
  ProgText savedSource_;
  ProgPos savedPc_;
  std::vector<std::string> savedArgs_;
  bool framePushed_ = false;
};

// Blanks and control characters (every byte up to the space) off both ends.
std::string TrimControls(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

// 取り込む: reads a file (from the search folders, or from the program's
// container), converts it, defines its labels for the rest of the run and
// runs its top level at once.
void CmdInclude(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  std::string name = TrimControls(FindFileInSearchPath(base, frm.GetArgStr()));
  const std::string packed = ExtractFromPackedFile(base, name);
  if (!packed.empty()) name = packed;
  name = FindFileInSearchPath(base, name);

  std::string bytes;
  // A program file is never read as script text.
  if (!ReadFileBytes(name, bytes) || IsExecutableImage(bytes))
    throw EPino(FormatErrorMsg(base, "ファイル\"%s\"が、ありません。", name));

  const int slot = base.slotCount;
  if (slot < 0 || slot >= TPinoBase::kSourceSlots) throw std::out_of_range("範囲チェックエラー");

  // The included file's name is the running name from here on, so an error
  // in its conversion already names the file it is in.
  NestedTextRun run(frm, name);
  std::vector<LostCharacter> lost;
  std::string text = ScriptTextFromBytes(bytes, &lost);
  WarnLostCharacters(name, lost);
  PreprocessSource(base, text);
  ProgText converted = MakeProgText(std::move(text));
  base.sourceSlots[static_cast<size_t>(slot)] = converted;
  DefineLabels(base, converted, name);
  base.slotCount = slot + 1;
  run.Run(converted);
}

// ぴのたるする: converts a text and runs it once; its labels are not defined.
// Errors inside it name the calling line: "FILEのN行目のぴのたる".
void CmdRunText(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  std::string text = frm.GetArgStr();
  const int line = CurrentLineNumber(base);
  NestedTextRun run(frm, base.fileName + "の" + std::to_string(line) + "行目のぴのたる");
  PreprocessSource(base, text);
  run.Run(MakeProgText(std::move(text)));
}

void RegisterIncludeCommands(HandlerTable& table) {
  table.Set(55, CmdInclude);
  table.Set(74, CmdRunText);
}

}  // namespace pino
