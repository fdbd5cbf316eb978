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

# Unity builds: each target's sources are compiled in batches of twelve, one
# compiler run reading the headers, instantiating the templates and emitting
# the inline functions they share once for the batch. A source whose
# file-local names clash with a neighbour's in the same batch is compiled on
# its own (PINO_UNITY_ALONE, paths from the top of the tree). Off until
# every target builds and passes its tests so.
option(PINO_UNITY "Compile each target's sources in batches" OFF)
set(CMAKE_UNITY_BUILD ${PINO_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 12)
set(PINO_UNITY_ALONE
    src/archive/arclib/extract.cpp
    src/archive/arclib/lha_writer.cpp
    src/archive/arclib/libraries.cpp
    src/core/commands/function_commands.cpp
    src/editor/editor_edit.cpp
    src/gui/commands/edit_commands.cpp
    src/gui/commands/image_commands.cpp
    src/gui/commands/menu_commands.cpp
    src/gui/commands/tab_tree_grid_commands.cpp
    src/gui/part_layer.cpp
    src/library/string_binary_commands.cpp
    src/library/string_code_commands.cpp
    src/library/string_cut_commands.cpp
    src/library/string_format_commands.cpp
    src/library/table_commands.cpp
    src/system/commands/mail_commands.cpp
    src/system/commands/pack_commands.cpp
    src/system/commands/process_commands.cpp
    src/system/http_client.cpp
    src/system/mail_client.cpp
    src/system/ini_file.cpp
    src/textdata/sjis_string.cpp
    src/textdata/xml_doc.cpp
    tests/unit/archive/archiver_dll_test.cpp
    tests/unit/archive/wrappers_test.cpp
    tests/unit/archive/zip32_test.cpp
    tests/unit/arclib/sfx_command_test.cpp
    tests/unit/arclib/write_libraries_test.cpp
    tests/unit/core/error_handling_test.cpp
    tests/unit/core/run_cache_test.cpp
    tests/unit/editor/editor_test.cpp
    tests/unit/editor/long_rows_test.cpp
    tests/unit/editor/store_test.cpp
    tests/unit/gui/edit_commands_test.cpp
    tests/unit/gui/edit_dialogs_test.cpp
    tests/unit/system/exe_overlay_test.cpp
    tests/unit/system/file_mix_test.cpp
    tests/unit/system/ini_file_test.cpp
    tests/unit/system/packing_test.cpp
    tests/unit/system/pino_services_test.cpp
    tests/unit/system/security_test.cpp)

# pino_unity_alone(): marks the sources above in the calling directory,
# where the targets that compile them are made.
function(pino_unity_alone)
  set(files)
  foreach(f IN LISTS PINO_UNITY_ALONE)
    list(APPEND files ${PROJECT_SOURCE_DIR}/${f})
  endforeach()
  set_source_files_properties(${files} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
