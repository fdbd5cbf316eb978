// A TfrmPino with a hand-made word table, for tests of the evaluator and of
// argument matching: それ, the table engine the runtime itself uses, and
// helpers to add variables, dictionaries and commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/pino.h"

namespace pino::testing {

class PinoFixture : public ::testing::Test {
 protected:
  TfrmPino frm;

  void SetUp() override {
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
