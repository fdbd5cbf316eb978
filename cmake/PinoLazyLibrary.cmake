# Libraries the runtime opens on first use (src/platform/module_loader.h):
# the code that calls them compiles against their headers, but nothing links
# them, so the executable does not list them as needed. The soname of the
# library pkg-config found is compiled in as PINO_SONAME_<PREFIX>, so the
# loader opens the same ABI the headers describe.
function(pino_lazy_library target prefix libname)
  set(soname)
  foreach(path IN LISTS ${prefix}_LINK_LIBRARIES)
    get_filename_component(file "${path}" NAME)
    if(file STREQUAL "lib${libname}.so")
      execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${path}" OUTPUT_VARIABLE dump ERROR_QUIET)
      if(dump MATCHES "SONAME +([^ \n]+)")
        set(soname ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  if(NOT soname)
    message(FATAL_ERROR "No soname found for lib${libname} among ${${prefix}_LINK_LIBRARIES}")
  endif()
  target_include_directories(${target} SYSTEM PUBLIC ${${prefix}_INCLUDE_DIRS})
  target_compile_options(${target} PUBLIC ${${prefix}_CFLAGS_OTHER})
  target_compile_definitions(${target} PRIVATE PINO_SONAME_${prefix}="${soname}")
  set_property(GLOBAL PROPERTY PINO_SONAME_${prefix} ${soname})
  target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
endfunction()
