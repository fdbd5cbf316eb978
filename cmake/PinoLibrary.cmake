# One static library per source folder. Sources are globbed so that a new file
# joins its folder's library without editing the build; a folder without
# sources yet produces no library.
#
# A folder whose routines sit below the interpreter (textdata) keeps its
# command handlers (*_commands.cpp) in a library of their own above it:
# NO_COMMANDS leaves them out of the folder's library, COMMANDS takes only them.
function(pino_library name dir)
  cmake_parse_arguments(ARG "QT;COMMANDS;NO_COMMANDS" "" "DEPS" ${ARGN})
  if(ARG_COMMANDS)
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*_commands.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    if(ARG_NO_COMMANDS)
      list(FILTER srcs EXCLUDE REGEX "_commands\\.cpp$")
    endif()
  endif()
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
  endif()
  set(PINO_LIBS ${PINO_LIBS} ${name} PARENT_SCOPE)
endfunction()
