// Timing for the benchmarks that run statements inside the interpreter.
#pragma once

#include <time.h>

#include <string>

#include "core/pino.h"
#include "core/source_conv.h"

namespace pino::bench {

// <chrono> cannot be used: it holds a "µs" literal that has no CP932 form
// under the project's execution character set.
inline double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs one statement; the time in ms, その's value in out.
inline double RunStatement(TfrmPino& frm, const std::string& statement, std::string& out) {
  std::string source = statement;
  PreprocessSource(frm.base, source);
  frm.base.pc = ProgPos(MakeProgText(source), 0);
  const double t0 = NowMs();
  frm.RunProgram();
  const double t1 = NowMs();
  out = frm.Sore().GetValue();
  return t1 - t0;
}

}  // namespace pino::bench
