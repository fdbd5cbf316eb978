// The runtime run as a program with PINOTARU_PRINTER=pdf:FILE: what the
// script prints arrives in the PDF file, one page per printed page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/text.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

// Pages of a PDF, counted in the file: its page objects.
int CountPdfPages(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return static_cast<int>(
      QString::fromLatin1(bytes.str()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

class PrintRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pino_e2e_print_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the script (CP932) headless with the given standard input; its
  // standard output (UTF-8).
  std::string Run(const std::string& script, const std::string& input) {
    std::ofstream(dir_ / "print.pnt", std::ios::binary) << script;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PINOTARU_HEADLESS", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir_ / "run").string()));
    env.insert("PINOTARU_PRINTER", QString::fromStdString("pdf:" + (dir_ / "out.pdf").string()));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(dir_.string()));
    process.start(QStringLiteral(PINOTARU_EXE), {QStringLiteral("print.pnt")});
    EXPECT_TRUE(process.waitForStarted(30000));
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
  }

  fs::path dir_;
};

TEST_F(PrintRunTest, PdfHoldsThePagesThePlainTextTook) {
  // 200 lines in the printer's font: the page height and the line height
  // tell how many pages they take.
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "行" + std::to_string(i) + "\r\n";
  const std::string out = Run(
      "文字サイズ=10\r\n"
      "「あ」のプリンタ文字高取得\r\n高さ=それ\r\n"
      "用紙縦サイズ取得\r\n紙=それ\r\n"
      "「" + text + "」を簡易印刷\r\n"
      "紙&「,」&高さを言う\r\n",
      "\n");
  const std::string prompt = platform::Cp932ToUtf8("プリンタ: PDF\n");
  ASSERT_EQ(out.rfind(prompt, 0), 0u) << out;
  const std::string numbers = out.substr(prompt.size());
  const int page = std::stoi(numbers);
  const int line = std::stoi(numbers.substr(numbers.find(',') + 1));
  ASSERT_GT(line, 0);
  const int perPage = page / line;
  const int expected = (200 + perPage - 1) / perPage;
  EXPECT_GT(expected, 1);
  EXPECT_EQ(CountPdfPages(dir_ / "out.pdf"), expected);
}

TEST_F(PrintRunTest, DrawnPageReplacesTheFile) {
  Run("「一枚目」でプリンタ描画開始\r\n(100,100)から(2000,2000)へプリンタ四角形\r\n"
      "「文字」を(100,2100)へプリンタ文字描画\r\nプリンタ描画終了\r\n",
      "");
  EXPECT_EQ(CountPdfPages(dir_ / "out.pdf"), 1);
  // Cancelled printer setup: nothing printed, the file is as it was.
  const auto size = fs::file_size(dir_ / "out.pdf");
  Run("「文」を簡易印刷\r\n", "");
  EXPECT_EQ(fs::file_size(dir_ / "out.pdf"), size);
}

}  // namespace
}  // namespace pino
