# What keeps a cold build short: `make test` builds everything twice (the
# normal and the sanitizer build), on as few as two cores.
#
# Precompiled headers. Every source reads some 100,000 lines of standard
# headers, and one that uses Qt as many again of Qt's, before a line of its
# own. A target with enough sources reads them once, into its precompiled
# header, and its sources load that instead. Each target makes its own: GCC
# takes a precompiled header only where the feature macros are the same as
# when it was made, and the libraries' pkg-config flags (GMime's,
# FluidSynth's) set different ones in different targets. One that did not
# fit would be warned about (-Winvalid-pch) and read the headers instead.
option(PINO_PCH "Precompile the standard, GoogleTest and Qt headers" ON)

set(PINO_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstdlib> <cstring> <functional> <map> <memory>
    <optional> <stdexcept> <string> <string_view> <unordered_map> <utility> <vector>)
set(PINO_PCH_TEST <filesystem> <fstream> <sstream> <gtest/gtest.h>)
set(PINO_PCH_QT <QApplication> <QWidget> <QPainter> <QImage> <QString> <QPushButton> <QLineEdit> <QLabel>
    <QTimer> <QPointer> <QPlainTextEdit> <QDialog> <QVBoxLayout> <QMouseEvent> <QKeyEvent> <QScreen>
    <QTableWidget> <QTabWidget> <QMenu> <QListWidget> <QComboBox> <QCheckBox> <QAction> <QFontMetrics>)

# Test programs are compiled without optimisation and without debug
# information: their own code is a list of checks run once, while the code
# under test keeps its build's level and line tables in the libraries. A
# failed check names its file and line itself. The debug information of
# GoogleTest's and Qt's templates was most of what compiling a test cost;
# together this is a quarter of it.
set(PINO_TEST_COMPILE_OPTIONS -O0 -g0)

# pino_precompile(target std|test|qt|qt_test): a precompiled header of that
# kind, where the target has enough sources to repay making it (the Qt
# headers take longer to read, so fewer sources repay them).
function(pino_precompile target kind)
  if(NOT PINO_PCH)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs count)
  set(headers ${PINO_PCH_STD})
  set(least 8)
  if(kind MATCHES "test")
    list(APPEND headers ${PINO_PCH_TEST})
  endif()
  if(kind MATCHES "qt")
    list(APPEND headers ${PINO_PCH_QT})
    set(least 3)
  endif()
  if(count LESS least)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
