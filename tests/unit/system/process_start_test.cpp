// Command-line splitting and spawning without a shell.
#include "system/process_start.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pino {
namespace {

// Whitespace splits; quotes group and may start or end mid-argument; inside quotes a doubled quote
// gives one literal quote; backslashes before a quote are halved and an odd count escapes that
// quote; shell characters have no meaning; an unclosed quote runs to the end.
TEST(ProcessStartTest, SplitCommandLineFollowsWindowsRules) {
  struct Case {
    std::string text;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"a  b\tc", {"a", "b", "c"}},
      {"  ", {}},
      {"\"a b\" c", {"a b", "c"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"\"", {""}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"a\\\"b", {"a\"b"}},            // \" is a quote
      {"a\\\\\"b c\"", {"a\\b c"}},     // \\" is a backslash, then quoting
      {"a\\\\\\\"b", {"a\\\"b"}},       // \\\" is a backslash and a quote
      {"C:\\dir\\ x\\\\", {"C:\\dir\\", "x\\\\"}},  // backslashes elsewhere stay
      {"a;b $(rm -rf x) `id` 'q'", {"a;b", "$(rm", "-rf", "x)", "`id`", "'q'"}},
      // Trail bytes 0x5C are not backslashes.
      {"表\" ソ\"", {"表 ソ"}},
      {"\"表\" \"ソ\"", {"表", "ソ"}},
      {"\"open", {"open"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << c.text;
}

// The head keeps its quotes; the rest loses outer blanks but keeps inner spacing, a head ends at
// its closing quote even without a blank after it, an unclosed quote makes the whole text the
// head, and a leading blank gives an empty head.
TEST(ProcessStartTest, SplitCommandHeadKeepsQuotes) {
  struct Case {
    std::string command, head, rest;
  };
  const Case cases[] = {
      {"notepad a.txt", "notepad", "a.txt"},
      {"prog", "prog", ""},
      {"prog   a  b  ", "prog", "a  b"},
      {"\"C:\\Program Files\\a.exe\"  x y ", "\"C:\\Program Files\\a.exe\"", "x y"},
      {"\"a b\"c d", "\"a b\"", "c d"},
      {"\"a b", "\"a b", ""},
      {"表示.exe 表.txt", "表示.exe", "表.txt"},
      {"\"ソ フト\" 1", "\"ソ フト\"", "1"},
      {" lead", "", "lead"},
  };
  for (const Case& c : cases) {
    const CommandHead split = SplitCommandHead(c.command);
    EXPECT_EQ(split.head, c.head) << c.command;
    EXPECT_EQ(split.rest, c.rest) << c.command;
  }
}

TEST(ProcessStartTest, SpawnPassesArgumentsExactlyAndReportsFailure) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the XXXXXX in place, so pattern then names the folder it made.
  char pattern[] = "/tmp/pino_spawn_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string out = (dir / "out.txt").string();
  // Splits into: a "b", c\d, ;, $(echo, x) and an empty last argument; the trailing '|' of the
  // expected text is that empty argument.
  const std::vector<std::string> args = SplitCommandLine("\"a \\\"b\\\"\" c\\d ; $(echo x) \"\"");
  // The child writes its working folder and then its arguments joined with '|' to the file named
  // first, so any change made by a shell or by the spawn would show.
  std::vector<std::string> argv{"/usr/bin/python3", "-c",
                                "import sys,os\nopen(sys.argv[1],'w').write(os.getcwd()+'\\n'+'|'.join(sys.argv[2:]))",
                                out};
  argv.insert(argv.end(), args.begin(), args.end());
  SpawnOptions options;
  options.workingFolder = dir.string();
  const pid_t pid = SpawnProgram("/usr/bin/python3", argv, options);
  ASSERT_GT(pid, 0);
  // The callback sleeps 10 ms on each call and returns true.
  EXPECT_TRUE(WaitForChild(pid, [] {
    usleep(10000);
    return true;
  }));
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  EXPECT_EQ(text.str(), dir.string() + "\na \"b\"|c\\d|;|$(echo|x)|");

  // A missing program gives a negative result instead of a child.
  EXPECT_LT(SpawnProgram((dir / "missing").string(), {"missing"}, SpawnOptions{}), 0);
  // sh is found through PATH; an unknown name gives an empty text.
  EXPECT_EQ(FindExecutableInPath("sh").empty(), false);
  EXPECT_EQ(FindExecutableInPath("no-such-program-here"), "");
  fs::remove_all(dir);
}

TEST(ProcessStartTest, ChildGetsNoneOfOurOpenFiles) {
  char pattern[] = "/tmp/pino_spawn_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string out = std::string(pattern) + "/fd.txt";
  // A descriptor opened without close-on-exec, as a library might.
  const int fd = ::open("/dev/null", O_RDONLY);
  // A number of 3 or more keeps the check off stdin, stdout and stderr, which every child gets
  // anyway.
  ASSERT_GE(fd, 3);
  // The child script probes the inherited descriptor number with fstat and writes "open" or
  // "closed".
  const std::string check = "import os,sys\ntry:\n os.fstat(" + std::to_string(fd) +
                            ")\n r='open'\nexcept OSError:\n r='closed'\nopen(sys.argv[1],'w').write(r)";
  // With closeOtherFiles the descriptor must be closed in the child; without it the descriptor is
  // inherited, since it has no close-on-exec flag.
  for (const bool close : {true, false}) {
    SpawnOptions options;
    options.closeOtherFiles = close;
    const pid_t pid = SpawnProgram("/usr/bin/python3", {"python3", "-c", check, out}, options);
    ASSERT_GT(pid, 0);
    WaitForChild(pid, [] {
      usleep(10000);
      return true;
    });
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    EXPECT_EQ(text.str(), close ? "closed" : "open");
  }
  ::close(fd);
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace pino
