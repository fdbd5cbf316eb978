// A TfrmPino with a hand-made word table, for tests of the evaluator and of
// argument matching: それ, a test table engine (comma-separated cells, no
// quoting) and helpers to add variables, dictionaries and commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/pino.h"

namespace pino::testing {

class CsvTestTable : public TWordTable {
 public:
  std::vector<std::vector<std::string>> rows;

  std::unique_ptr<TWordObject> Clone() const override { return std::make_unique<CsvTestTable>(*this); }
  std::string GetCsvText() const override {
    std::string out;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      if (r > 0) out += "\r\n";
      out += GetRowText(r);
    }
    return out;
  }
  void SetCsvText(std::string_view text) override {
    rows.clear();
    size_t i = 0;
    while (i < text.size()) {
      size_t e = text.find("\r\n", i);
      if (e == std::string_view::npos) e = text.size();
      SetRowText(static_cast<int>(rows.size()), text.substr(i, e - i));
      i = e + 2;
    }
  }
  std::string GetRowText(int row) const override {
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    std::string out;
    for (size_t c = 0; c < rows[static_cast<size_t>(row)].size(); ++c) {
      if (c > 0) out += ',';
      out += rows[static_cast<size_t>(row)][c];
    }
    return out;
  }
  void SetRowText(int row, std::string_view line) override {
    if (row < 0) return;
    if (static_cast<size_t>(row) >= rows.size()) rows.resize(static_cast<size_t>(row) + 1);
    auto& cells = rows[static_cast<size_t>(row)];
    cells.clear();
    size_t i = 0;
    for (;;) {
      size_t e = line.find(',', i);
      cells.emplace_back(line.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i));
      if (e == std::string_view::npos) break;
      i = e + 1;
    }
  }
  std::string GetCell(int col, int row) const override {
    if (row < 0 || col < 0 || row >= static_cast<int>(rows.size())) return {};
    const auto& cells = rows[static_cast<size_t>(row)];
    return col < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(col)] : std::string();
  }
  void SetCell(int col, int row, std::string_view text) override {
    if (row < 0 || col < 0) return;
    if (static_cast<size_t>(row) >= rows.size()) rows.resize(static_cast<size_t>(row) + 1);
    auto& cells = rows[static_cast<size_t>(row)];
    if (static_cast<size_t>(col) >= cells.size()) cells.resize(static_cast<size_t>(col) + 1);
    cells[static_cast<size_t>(col)] = std::string(text);
  }
};

inline std::unique_ptr<TWordTable> NewCsvTestTable() { return std::make_unique<CsvTestTable>(); }

class PinoFixture : public ::testing::Test {
 protected:
  TfrmPino frm;

  void SetUp() override {
    SetWordTableFactory(&NewCsvTestTable);
    PHashNode sore = THashNode::CreateVariable("それ", false, -1, "");
    frm.base.words.Add(sore);
    frm.base.Held(HeldWord::Sore) = sore;
  }

  PHashNode AddVariable(const std::string& name, const std::string& value, const std::string& tag) {
    PHashNode node = THashNode::CreateVariable(name, false, 0, value);
    node->typeTag = tag;
    frm.base.words.Add(node);
    return node;
  }
  PHashNode AddCommand(const std::string& name, int id, const std::string& pattern, CommandHandler handler) {
    PHashNode node = THashNode::Create(NormalizeWordName(name), true, ProgPos(), kWordCommand, id, "", "", pattern);
    frm.base.words.Add(node);
    if (handler) frm.handlers.Set(id, handler);
    return node;
  }
  // The message of the EPino that `f` raises; fails the test when none.
  template <class F>
  std::string ErrorOf(F&& f) {
    try {
      f();
    } catch (const EPino& e) {
      return e.what();
    }
    ADD_FAILURE() << "no EPino raised";
    return {};
  }
};

inline bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace pino::testing
