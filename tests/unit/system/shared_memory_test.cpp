// Named shared memory blocks and the LAN queries, in-process: the stream's
// bounds, the 256-byte block as other programs see it, the type tags of
// 共有読込, removal of the blocks a run made, and host addresses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "system/commands/commands.h"
#include "system/lan_info.h"
#include "system/shared_memory.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

// A block name no other test run uses.
std::string UniqueName(const std::string& stem) { return stem + std::to_string(getpid()); }

std::string ReadShm(const std::string& name) {
  std::ifstream in("/dev/shm" + SharedBlockObjectName(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SharedMemoryStream, ReadWriteAndSeekStayInsideTheBlock) {
  const std::string name = UniqueName("stream");
  {
    TCommonMemoryStream stream(name, 8);
    EXPECT_TRUE(stream.Created());
    EXPECT_EQ(stream.Write("abcdef", 6), 6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_THROW(stream.Write("xyz", 3), std::runtime_error);  // 6 + 3 > 8
    EXPECT_EQ(stream.Write("x", -1), 0);
    EXPECT_EQ(stream.Seek(-2, 2), 6);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 2);  // only what is left
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    EXPECT_EQ(stream.Seek(-1, 0), -1);
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    EXPECT_EQ(stream.Write("a", 1), 0);
    EXPECT_EQ(stream.Seek(3, 7), -1);  // an unknown origin leaves it
    stream.Seek(1, 0);
    EXPECT_EQ(stream.Seek(2, 1), 3);
    EXPECT_EQ(stream.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "def");

    TCommonMemoryStream second(name, 8);  // the same block, not made again
    EXPECT_FALSE(second.Created());
    second.Read(buffer, 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
  }
  RemoveSharedBlock(SharedBlockObjectName(name));
}

TEST(SharedMemoryStream, NamesAreUtf8WithPercentAndSlashEscaped) {
  EXPECT_EQ(SharedBlockObjectName("a/b%c"), "/pinotaru-a%2Fb%25c");
  EXPECT_EQ(SharedBlockObjectName("表"), "/pinotaru-\xE8\xA1\xA8");  // 表 ends in 0x5C, no folder sign
  EXPECT_THROW(TCommonMemoryStream(std::string(300, 'n'), 256), std::runtime_error);
}

class SharedMemoryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterSharedMemoryCommands);
      AddHandlerRegistration(RegisterLanCommands);
      registered = true;
    }
    frm = std::make_unique<TfrmPino>();
    frm->RegisterBuiltinWords();
    frm->base.fileName = "t.pnt";
    frm->base.errorMode = 0;
    ErrorLog().Clear();
  }
  std::string Run(const std::string& statement) {
    std::string source = statement + "\r\n";
    PreprocessSource(frm->base, source);
    frm->base.pc = ProgPos(MakeProgText(source), 0);
    frm->RunProgram();
    return frm->Sore().GetValue();
  }
  std::unique_ptr<TfrmPino> frm;
};

TEST_F(SharedMemoryCommands, BlocksKeep256BytesAndTagTheirText) {
  const std::string name = UniqueName("cmd");
  // 300 bytes keep their first 256, with no NUL after them; the
  // double-byte text is stored as it is.
  std::string long_text;
  for (int i = 0; i < 100; ++i) long_text += "表ア";
  frm->Sore().SetValue(long_text.substr(0, 300));
  Run("「" + name + "」へ共有保存");
  const std::string block = ReadShm(name);
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(block, long_text.substr(0, 256));
  EXPECT_EQ(Run("それは「」。「" + name + "」を共有読込"), long_text.substr(0, 256));
  EXPECT_EQ(frm->Sore().typeTag, "s");

  Run("それは「123」。「" + name + "」へ共有保存");
  EXPECT_EQ(ReadShm(name).substr(0, 4), std::string("123\0", 4));
  EXPECT_EQ(Run("それは「」。「" + name + "」を共有読込"), "123");
  EXPECT_EQ(frm->Sore().typeTag, "e");

  // A name nobody has made gives a fresh zero-filled block: the empty text,
  // and それ keeps its tag.
  const std::string fresh = UniqueName("fresh");
  EXPECT_EQ(Run("それは7。「" + fresh + "」を共有読込"), "");
  EXPECT_EQ(frm->Sore().typeTag, "e");
  EXPECT_EQ(ReadShm(fresh), std::string(256, '\0'));

  // The blocks the run made go with it.
  frm.reset();
  EXPECT_FALSE(fs::exists("/dev/shm" + SharedBlockObjectName(name)));
  EXPECT_FALSE(fs::exists("/dev/shm" + SharedBlockObjectName(fresh)));
}

TEST_F(SharedMemoryCommands, BlocksOfOtherProgramsStay) {
  const std::string name = UniqueName("other");
  const std::string object = SharedBlockObjectName(name);
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 256), 0);
  ASSERT_EQ(write(fd, "abc", 4), 4);
  close(fd);
  EXPECT_EQ(Run("「" + name + "」を共有読込"), "abc");
  frm.reset();
  EXPECT_TRUE(fs::exists("/dev/shm" + object));
  shm_unlink(object.c_str());
}

TEST_F(SharedMemoryCommands, NetworkBrowsingGivesNothingAndSaysSo) {
  for (const char* statement : {"「WORKGROUP」のネットワークコンピューター列挙", "ネットワークコンピューター列挙",
                                "「」のネットワークコンピューター列挙ドメイン付き", "ネットワークドメイン列挙",
                                "「pc」の共有フォルダ列挙"}) {
    ErrorLog().Clear();
    EXPECT_EQ(Run(std::string("それは「前」。") + statement), "") << statement;
    EXPECT_NE(ErrorLog().Text().find("列挙するネットワークはありません"), std::string::npos) << statement;
  }
  EXPECT_EQ(Run("「localhost」のIPアドレス取得"), "127.0.0.1");
  EXPECT_EQ(Run("「no-such-host.invalid」のIPアドレス取得"), "(N/A)");
}

TEST(LanInfo, AddressesOfHosts) {
  EXPECT_EQ(GetLocalIPAddresses("localhost"), "127.0.0.1");
  EXPECT_EQ(GetLocalIPAddresses("no-such-host.invalid"), "(N/A)");
  EXPECT_NE(GetLocalIPAddresses(""), "(N/A)");
  EXPECT_FALSE(GetLoginUserName().empty());
  EXPECT_FALSE(GetLocalComputerName().empty());
}

}  // namespace
}  // namespace pino
