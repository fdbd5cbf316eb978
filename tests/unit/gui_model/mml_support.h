// Helpers of the MML tests: bytes spelled in hex, and Debian's midicsv as an
// independent reader of the files the converter writes.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mmltest {

// The bytes of hex pairs; blanks between them are ignored.
inline std::string Hex(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (std::string_view row : rows) {
    int half = -1;
    for (char c : row) {
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
      if (half < 0) {
        half = v;
      } else {
        out += static_cast<char>(half * 16 + v);
        half = -1;
      }
    }
  }
  return out;
}

// What `midicsv` prints for the bytes; a failure to run it fails the test
// (it comes with scripts/install-deps).
inline std::string MidiCsv(const std::string& smf) {
  char path[] = "/tmp/pino_mml_test_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  if (fd < 0) return {};
  close(fd);
  std::ofstream(path, std::ios::binary) << smf;
  std::string out;
  FILE* pipe = popen(("midicsv " + std::string(path) + " 2>&1").c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "midicsv did not run (scripts/install-deps installs it): " << out;
  }
  unlink(path);
  return out;
}

}  // namespace mmltest
