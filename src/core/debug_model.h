// What the debug window shows, computed from the interpreter state without
// any window: the current line, the source pane, the run-control records and
// the variable rows with their filters. The Qt window (core/ui) only puts
// these into its controls.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

class TPinoBase;
class TRunControlStack;

// One row of the variable grid.
struct DebugVariableRow {
  std::string name;
  std::string value;  // a dictionary: its "name=value" lines
  std::string type;   // the type tag
  std::string level;  // the declaration level in decimal
};

// The column titles of the variable grid.
std::array<std::string, 4> DebugVariableTitles();

// The filters of the variable list.
struct DebugVariableFilter {
  // The level field: words declared below this level are left out (それ
  // always stays); empty shows every level. A text that is no whole number
  // counts as -1.
  std::string levelText = "0";
  bool showParts = false;   // GUI部品
  bool showLocals = true;   // ローカル変数
};

// The level field as a number: a whole number (blanks around it allowed),
// else -1.
int DebugLevelOf(std::string_view levelText);

// The variables, dictionaries and (when asked for) part words of the global
// words, then those of every local scope from the outermost to the innermost
// (when asked for), that pass the filter.
std::vector<DebugVariableRow> DebugVariableRows(TPinoBase& base, const DebugVariableFilter& filter);

// The first row whose name begins with the key (the key trimmed of blanks
// first); -1 when none does.
int DebugFindRow(const std::vector<DebugVariableRow>& rows, std::string_view key);

// Sorts the rows by a column (0 to 3), comparing bytes with a to z taken as
// A to Z, so "10" comes before "9". Rows with equal keys keep their order.
void DebugSortRows(std::vector<DebugVariableRow>& rows, int column, bool ascending);

// The records of the current run-control frame, bottom first, each "N:" and
// the kind's name, N counted from 1.
std::vector<std::string> DebugRunControlItems(const TRunControlStack& stack);

// "現在の実行行:" and the line number.
std::string DebugLineLabel(int line);

// The converted program text as the source pane shows it: one row per
// program line, rows joined by CR LF, each starting with its line number
// (from 1) and ":" in place of the line mark the conversion put there.
std::string DebugSourceText(std::string_view converted);

// The row (from 0) of the source pane that holds a line; 0 for lines below 1.
int DebugSourceRow(int line);

// The macro that asks the companion editor to show a line.
std::string DebugEditorSyncMacro(int line);

// The text of the help button's message box.
std::string DebugHelpText();

}  // namespace pino
