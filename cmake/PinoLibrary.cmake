# One static library per source folder. Sources are globbed so that a new file
# joins its folder's library without editing the build; a folder without
# sources yet produces no library.
#
# An area keeps its command handlers in `<dir>/commands/`. They join the
# area's library, except where the area's routines sit below the interpreter
# (textdata): there NO_COMMANDS leaves them out, and the handlers build as a
# library of their own from `<dir>/commands` above the core.
function(pino_library name dir)
  cmake_parse_arguments(ARG "QT;NO_COMMANDS" "" "DEPS" ${ARGN})
  set(patterns ${dir}/*.cpp ${dir}/*.c)
  if(NOT ARG_NO_COMMANDS)
    list(APPEND patterns ${dir}/commands/*.cpp)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    # Checked to link no Qt (cmake/PinoQtFree.cmake).
    set_property(GLOBAL APPEND PROPERTY PINO_QT_FREE_LIBS ${name})
  endif()
  set(PINO_LIBS ${PINO_LIBS} ${name} PARENT_SCOPE)
endfunction()
