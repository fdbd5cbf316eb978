/*
 * Exercises the foreign-call layer against a test shared library. Type names map to one-letter
 * codes, DLL names expand to shared-object candidates, and calls convert text arguments by those
 * codes and return text tagged "e" for a number or "s" for a string. The TestLibrary fixture opens
 * the library before each test and closes it afterwards. Arguments are built as text with no lent
 * buffer unless a test sets one.
 */
#include "core/ffi_call.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pino::dll {
namespace {

// UTF-8 bytes from a u8 literal (narrow literals here are CP932).
std::string U8(const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); }

// SetUp must succeed before any Entry lookup; TearDown closes the handle only when it was opened.
class TestLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = OpenLibrary(PINO_TEST_DLL);
    ASSERT_NE(module_, nullptr) << PINO_TEST_DLL;
  }
  void TearDown() override {
    if (module_) dlclose(module_);
  }
  void* Entry(const char* name) {
    void* entry = FindEntry(module_, name);
    EXPECT_NE(entry, nullptr) << name;
    return entry;
  }
  // Each argument carries only its text and a null buffer, so the call passes the text rather than
  // a lent buffer.
  static std::vector<DllArgument> Args(std::vector<std::string> texts) {
    std::vector<DllArgument> args;
    for (auto& t : texts) args.push_back({std::move(t), nullptr});
    return args;
  }
  void* module_ = nullptr;
};

TEST(DllTypeCodeTest, SixNamesAnyCaseOthersNone) {
  const struct {
    const char* name;
    char code;
  } cases[] = {
      {"void", 'v'}, {"VOID", 'v'}, {"char*", 'p'}, {"CHAR*", 'p'}, {"word", 'w'}, {"Word", 'w'},
      {"dword", 'd'}, {"DWORD", 'd'}, {"bool", 'b'}, {"BOOL", 'b'},  {"int", 'i'},  {"Int", 'i'},
      {"char", 0},    {"char *", 0},  {"long", 0},   {"", 0},        {"int*", 0},   {"intx", 0},
  };
  // Only the six exact names match, in any letter case; an extra space, a missing or extra
  // character, or an empty name gives 0.
  for (const auto& c : cases) EXPECT_EQ(DllTypeCode(c.name), c.code) << c.name;
}

TEST(LibraryCandidatesTest, DllNamesAlsoTrySharedObjectNames) {
  // A name ending in .dll, in any case, yields itself, then a lib-prefixed .so name and a plain
  // .so name in the same folder.
  EXPECT_EQ(LibraryCandidates("pinotest.dll"),
            (std::vector<std::string>{"pinotest.dll", "libpinotest.so", "pinotest.so"}));
  EXPECT_EQ(LibraryCandidates("lib/User32.DLL"),
            (std::vector<std::string>{"lib/User32.DLL", "lib/libUser32.so", "lib/User32.so"}));
  // Names not ending in .dll, and a bare ".dll" with nothing before the dot, come back alone; an
  // empty name or one holding a NUL gives no candidates.
  EXPECT_EQ(LibraryCandidates("libm.so.6"), (std::vector<std::string>{"libm.so.6"}));
  EXPECT_EQ(LibraryCandidates(".dll"), (std::vector<std::string>{".dll"}));
  EXPECT_TRUE(LibraryCandidates("").empty());
  EXPECT_TRUE(LibraryCandidates(std::string("a\0b.dll", 7)).empty());
  // CP932 in, UTF-8 out.
  EXPECT_EQ(LibraryCandidates("テスト.dll"),
            (std::vector<std::string>{U8(u8"テスト.dll"), U8(u8"libテスト.so"), U8(u8"テスト.so")}));
}

TEST_F(TestLibrary, LoadingAndLookupFailuresGiveNull) {
  // Load and lookup failures come back as null instead of throwing, even with a null module
  // handle.
  EXPECT_EQ(OpenLibrary("no-such-library-here.dll"), nullptr);
  EXPECT_EQ(OpenLibrary(""), nullptr);
  EXPECT_EQ(FindEntry(module_, "pt_missing"), nullptr);
  EXPECT_EQ(FindEntry(module_, ""), nullptr);
  EXPECT_EQ(FindEntry(nullptr, "pt_add"), nullptr);
}

TEST_F(TestLibrary, TypedCallsConvertArgumentsAndResults) {
  const struct {
    const char* function;
    char returnCode;
    const char* codes;
    std::vector<std::string> args;
    std::string value;
    std::string tag;
  } cases[] = {
      {"pt_add", 'i', "ii", {"2", "3"}, "5", "e"},
      {"pt_add", 'i', "ii", {"-7", "2.9"}, "-5", "e"},    // truncated toward zero
      {"pt_add", 'i', "ii", {"abc", "4"}, "4", "e"},      // not a number reads as 0
      {"pt_add", 'i', "ivi", {"2", "3"}, "5", "e"},       // void takes no argument
      {"pt_echo_word", 'w', "w", {"65535"}, "65535", "e"},
      {"pt_echo_word", 'w', "w", {"-0.5"}, "0", "e"},
      {"pt_echo_dword", 'w', "d", {"65537"}, "1", "e"},   // low 16 bits of the result
      {"pt_echo_dword", 'd', "d", {"4294967295"}, "4294967295", "e"},
      {"pt_echo_dword", 'i', "d", {"4294967295"}, "-1", "e"},
      {"pt_echo_dword", 'd', "i", {"-1"}, "4294967295", "e"},
      {"pt_echo_dword", 'i', "i", {"-2147483648"}, "-2147483648", "e"},
      {"pt_echo_bool", 'i', "b", {"0.5"}, "0", "e"},
      {"pt_echo_bool", 'i', "b", {"2"}, "-1", "e"},
      {"pt_echo_bool", 'b', "b", {"-0.9"}, "0", "e"},
      {"pt_echo_bool", 'b', "b", {"-3"}, "-1", "e"},
      {"pt_greet", 'p', "p", {"ぴの"}, "Hello, ぴの!", "s"},  // bytes pass through
      {"pt_null", 'p', "v", {}, "", "s"},
      {"pt_null", 'p', "", {}, "", "s"},
  };
  // In each case "v" among the argument codes takes no argument, so "ivi" still takes two. Numbers
  // truncate toward zero, so -7 + 2.9 becomes -7 + 2 = -5. A "w" result keeps the low 16 bits, so
  // 65537 gives 1. A "b" value is 0 when it truncates to zero and -1 otherwise, so 0.5 and -0.9
  // give 0 while 2 and -3 give -1. A "d" of 4294967295 read back as "i" gives -1.
  for (const auto& c : cases) {
    auto args = Args(c.args);
    DllResult r = InvokeDllProc(Entry(c.function), c.returnCode, c.codes, args);
    EXPECT_EQ(r.value, c.value) << c.function << " " << c.codes;
    EXPECT_EQ(r.tag, c.tag) << c.function << " " << c.codes;
  }
}

TEST_F(TestLibrary, VoidFunctionRunsAndGivesEmptyNumber) {
  auto args = Args({"3", "4"});
  // A void result gives an empty value that is still tagged as a number.
  DllResult r = InvokeDllProc(Entry("pt_store"), 'v', "dd", args);
  EXPECT_EQ(r.value, "");
  EXPECT_EQ(r.tag, "e");
  std::vector<DllArgument> none;
  // pt_stored_sum reads back 3 + 4 = 7, which shows that the void call did run.
  EXPECT_EQ(InvokeDllProc(Entry("pt_stored_sum"), 'd', "", none).value, "7");
}

TEST_F(TestLibrary, OutOfRangeAndBrokenCallsFailBeforeTheCall) {
  // pt_store would record its arguments; a refused call must not reach it.
  auto reset = Args({"0", "0"});
  InvokeDllProc(Entry("pt_store"), 'v', "dd", reset);
  const struct {
    const char* codes;
    std::vector<std::string> args;
  } cases[] = {
      {"dw", {"1", "65536"}},        {"dw", {"1", "-1"}},
      {"dd", {"4294967296", "1"}},   {"dd", {"1", "-1"}},
      {"di", {"1", "2147483648"}},   {"di", {"1", "-2147483649"}},
      {"dd", {"1", "."}},            // not a number at all
      {"dd", {"1"}},                 // too few arguments
      {"dd", {"1", "2", "3"}},       // too many
      {"dx", {"1", "2"}},            // unknown code
  };
  // The ranges are 0..65535 for "w", 0..4294967295 for "d" and the signed 32-bit range for "i", so
  // 65536, -1 and 2147483648 all throw DllCallError, as do text that is not a number, a wrong
  // argument count and an unknown code.
  for (const auto& c : cases) {
    auto args = Args(c.args);
    EXPECT_THROW(InvokeDllProc(Entry("pt_store"), 'v', c.codes, args), DllCallError) << c.codes;
  }
  std::vector<DllArgument> none;
  // The sum is still 0 from the reset call, so none of the refused cases reached the function.
  EXPECT_EQ(InvokeDllProc(Entry("pt_stored_sum"), 'd', "", none).value, "0");
  // An unknown return code and a null entry are refused the same way.
  EXPECT_THROW(InvokeDllProc(Entry("pt_null"), 'x', "", none), DllCallError);
  EXPECT_THROW(InvokeDllProc(nullptr, 'v', "", none), DllCallError);
}

TEST_F(TestLibrary, UntypedCallsPassTextPointers) {
  auto a = Args({"ab", "cde"});
  // CallUntyped passes each text as a pointer; false reads the result as a number, here 2 + 3
  // characters = 5.
  DllResult n = CallUntyped(Entry("pt_length"), false, a);
  EXPECT_EQ(n.value, "5");
  EXPECT_EQ(n.tag, "e");
  auto b = Args({"ぴの", "たる"});
  // True reads the result as a string, tagged "s"; a null string comes back empty.
  DllResult t = CallUntyped(Entry("pt_join"), true, b);
  EXPECT_EQ(t.value, "ぴのたる");
  EXPECT_EQ(t.tag, "s");
  std::vector<DllArgument> none;
  DllResult null = CallUntyped(Entry("pt_null"), true, none);
  EXPECT_EQ(null.value, "");
  EXPECT_EQ(null.tag, "s");
}

TEST_F(TestLibrary, LentBufferIsFilledInPlaceAndKeepsItsLength) {
  std::string room(10, ' ');
  std::vector<DllArgument> args(1);
  args[0].text = "ignored";
  args[0].buffer = room.data();
  // With a buffer lent, the text is ignored and the function writes into the buffer, which keeps
  // all 10 bytes: "filled", a NUL, then the untouched spaces.
  EXPECT_EQ(InvokeDllProc(Entry("pt_fill"), 'i', "p", args).value, "6");
  EXPECT_EQ(room, std::string("filled\0   ", 10));

  std::string small(3, ' ');
  args[0].buffer = small.data();
  // With only 3 bytes lent, the fill stops at 3, the result is 3, and the string keeps its length.
  EXPECT_EQ(CallUntyped(Entry("pt_fill"), false, args).value, "3");
  EXPECT_EQ(small, "fil");
}

}  // namespace
}  // namespace pino::dll
