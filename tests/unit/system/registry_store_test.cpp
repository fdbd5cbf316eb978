// The registry file: values of the three types, name folding, subtree
// deletion and two store objects sharing one file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "system/registry_store.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder from mkdtemp, and the store file lies in a "sub" folder no test
// creates, so opening the store has to make it.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern is a writable array rather than a
    // literal.
    char pattern[] = "/tmp/pino-reg-XXXXXX";
    dir_ = mkdtemp(pattern);
    file_ = dir_ + "/sub/registry.sqlite";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
  std::string file_;
};

TEST_F(RegistryStoreTest, ValuesOfTheThreeTypesRoundTrip) {
  TRegistryStore store(file_);
  // The length argument keeps the embedded NUL and the bytes after it; built from the literal
  // alone the string would be just "a".
  const std::string binary("a\0\xFF\x5C", 4);
  store.WriteValue(1, "Software\\表\\ソ", "文字", {kRegString, "表示ソ\\x"});
  store.WriteValue(1, "Software\\表\\ソ", "バイナリ", {kRegBinary, binary});
  // The empty name is a value of its own, read back below like any other.
  store.WriteValue(1, "Software\\表\\ソ", "", {kRegDword, "-5"});
  // 4294967295 is 2^32 - 1 and reads back as "-1", so a DWORD is kept as a signed 32-bit number.
  store.WriteValue(1, "Software\\表\\ソ", "大", {kRegDword, "4294967295"});

  auto s = store.ReadValue(1, "Software\\表\\ソ", "文字");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type, kRegString);
  EXPECT_EQ(s->data, "表示ソ\\x");
  auto b = store.ReadValue(1, "Software\\表\\ソ", "バイナリ");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->type, kRegBinary);
  EXPECT_EQ(b->data, binary);  // exactly the stored bytes
  EXPECT_EQ(store.ReadValue(1, "Software\\表\\ソ", "")->data, "-5");
  EXPECT_EQ(store.ReadValue(1, "Software\\表\\ソ", "大")->data, "-1");
  EXPECT_FALSE(store.ReadValue(1, "Software\\表\\ソ", "無い"));
  // Roots are separate trees; writing made the keys above.
  EXPECT_FALSE(store.ReadValue(2, "Software\\表\\ソ", "文字"));
  EXPECT_TRUE(store.KeyExists(1, "Software\\表"));

  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits from st_mode, leaving only the permission bits:
  // owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryStoreTest, NamesFoldAsciiOnly) {
  TRegistryStore store(file_);
  // "ア" is 83 41 and "ヂ" 83 61: an ASCII fold of trail bytes would join them.
  store.WriteValue(1, "Key", "ア", {kRegString, "a"});
  store.WriteValue(1, "Key", "ヂ", {kRegString, "di"});
  store.WriteValue(1, "Key", "MixedCase", {kRegString, "m"});
  EXPECT_EQ(store.ReadValue(1, "key", "ア")->data, "a");
  EXPECT_EQ(store.ReadValue(1, "KEY", "ヂ")->data, "di");
  EXPECT_EQ(store.ReadValue(1, "Key", "mIXEDcASE")->data, "m");

  store.CreateKey(1, "Key\\ア");
  store.CreateKey(1, "Key\\ヂ");
  store.CreateKey(1, "Key\\beta");
  store.CreateKey(1, "KEY\\ALPHA");
  store.CreateKey(1, "key\\alpha\\deep");
  // "KEY\\ALPHA" and "key\\alpha\\deep" reuse one child, listed once under the spelling it was
  // made with; "deep" is a grandchild and is not listed.
  EXPECT_EQ(store.SubKeys(1, "Key"), (std::vector<std::string>{"ALPHA", "beta", "ア", "ヂ"}));
  EXPECT_EQ(FoldRegistryName("aア表z"), "Aア表Z");
  // Leading, trailing and doubled separators give no empty parts, and the 0x5C trail bytes of 表
  // and ソ do not split.
  EXPECT_EQ(SplitKeyPath("\\表\\\\ソ\\"), (std::vector<std::string>{"表", "ソ"}));
}

TEST_F(RegistryStoreTest, KeyDeletesWithItsSubtreeOnly) {
  TRegistryStore store(file_);
  store.WriteValue(1, "a\\b\\c", "v", {kRegString, "1"});
  store.WriteValue(1, "a\\b", "v", {kRegString, "2"});
  store.WriteValue(1, "a\\bc", "v", {kRegString, "3"});
  store.WriteValue(1, "a\\b c", "v", {kRegString, "4"});
  store.WriteValue(1, "a", "v", {kRegString, "5"});

  // Deletion matches whole path parts: "bc" and "b c" begin with the same bytes as "b" yet
  // survive.
  EXPECT_TRUE(store.DeleteKey(1, "A\\B"));
  EXPECT_FALSE(store.KeyExists(1, "a\\b"));
  EXPECT_FALSE(store.KeyExists(1, "a\\b\\c"));
  EXPECT_FALSE(store.ReadValue(1, "a\\b\\c", "v"));
  EXPECT_FALSE(store.ReadValue(1, "a\\b", "v"));
  EXPECT_EQ(store.ReadValue(1, "a\\bc", "v")->data, "3");
  EXPECT_EQ(store.ReadValue(1, "a\\b c", "v")->data, "4");
  EXPECT_EQ(store.ReadValue(1, "a", "v")->data, "5");
  EXPECT_FALSE(store.DeleteKey(1, "a\\b"));
  EXPECT_FALSE(store.DeleteKey(1, ""));  // never the root
  // Value names fold as well; once "V" removed "v", the second delete finds nothing.
  EXPECT_TRUE(store.DeleteValue(1, "a", "V"));
  EXPECT_FALSE(store.DeleteValue(1, "a", "v"));
}

TEST_F(RegistryStoreTest, TwoStoresShareTheFile) {
  TRegistryStore first(file_);
  TRegistryStore second(file_);
  first.WriteValue(1, "Shared", "n", {kRegDword, "7"});
  // No reopening is needed: a write through one object is at once visible through the other.
  EXPECT_EQ(second.ReadValue(1, "shared", "N")->data, "7");
  second.DeleteKey(1, "Shared");
  EXPECT_FALSE(first.KeyExists(1, "Shared"));
  EXPECT_FALSE(first.ReadValue(1, "Shared", "n"));
}

}  // namespace
}  // namespace pino
