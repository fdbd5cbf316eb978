/*
 * Tests how shared libraries are loaded. A lazy library opens only on its first symbol lookup and
 * tries each of its names in turn. A missing library or function raises a LibraryLoadError whose
 * message names it. OpenModule finds a module through its fallback folder, and MessageOf turns
 * such an error into text for comparison.
 */
#include "platform/module_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

using pino::platform::LazyLibrary;
using pino::platform::LibraryLoadError;
using pino::platform::ModuleSymbol;
using pino::platform::OpenModule;

namespace {

// Returns the LibraryLoadError's text, or "(no error)" when the action throws none; other
// exceptions pass through.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const LibraryLoadError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(ModuleLoader, SystemLibraryLoadsOnFirstSymbolAndTriesEachName) {
  // The first name cannot load, so the later name must be the one that supplies getpid.
  LazyLibrary libc{"libpino-no-such-library.so.9", "libc.so.6"};
  EXPECT_FALSE(libc.Loaded());
  auto* getpidAddress = reinterpret_cast<pid_t (*)()>(libc.Symbol("getpid"));
  EXPECT_TRUE(libc.Loaded());
  EXPECT_EQ(getpidAddress(), getpid());
}

TEST(ModuleLoader, LazyCallMacroCallsTheLibrarysFunction) {
  static LazyLibrary libc{"libc.so.6"};
  EXPECT_EQ(PINO_LAZY_FN(libc, getpid)(), getpid());
}

TEST(ModuleLoader, MissingLibraryOrFunctionRaisesTheUsersMessage) {
  LazyLibrary missing{"libpino-no-such-library.so.9"};
  const std::string message = MessageOf([&] { missing.Symbol("anything"); });
  // rfind at position 0 checks only the start; the loader's own reason follows inside the
  // parenthesis.
  EXPECT_EQ(message.rfind("ライブラリ\"libpino-no-such-library.so.9\"が見つかりません。(", 0), 0u) << message;
  EXPECT_NE(message.find("cannot open shared object file"), std::string::npos) << message;
  EXPECT_FALSE(missing.Loaded());
  // A later call tries again and fails the same way.
  EXPECT_EQ(MessageOf([&] { missing.Handle(); }), message);

  LazyLibrary libc{"libc.so.6"};
  EXPECT_EQ(MessageOf([&] { libc.Symbol("pino_no_such_function"); }),
            "ライブラリ\"libc.so.6\"の関数\"pino_no_such_function\"が見つかりません。");
}

// The test program does not sit beside the module, so the build folder given
// as the fallback is where it is found.
TEST(ModuleLoader, OwnModuleFromTheFallbackFolder) {
  void* module = OpenModule("libpino_test_module.so", PINO_TEST_MODULE_DIR);
  auto* answer = reinterpret_cast<int (*)()>(ModuleSymbol(module, "pino_test_module_answer", "libpino_test_module.so"));
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(MessageOf([&] { ModuleSymbol(module, "missing_factory", "libpino_test_module.so"); }),
            "ライブラリ\"libpino_test_module.so\"の関数\"missing_factory\"が見つかりません。");
  // Unlike the lazy library's message, this one ends without the loader's reason.
  EXPECT_EQ(MessageOf([] { OpenModule("libpino_no_such_module.so", PINO_TEST_MODULE_DIR); }),
            "ライブラリ\"libpino_no_such_module.so\"が見つかりません。");
}
