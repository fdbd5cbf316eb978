# The libraries below the Qt layer (every pino_library not marked QT) build
# and link without Qt, so that they run under the sanitizers and in tools
# without a display. Two guards keep it so:
#  - at configure time, pino_check_qt_free() walks what each of them links,
#    directly and through its dependencies, and stops with an error at the
#    first Qt library;
#  - at test time, one probe per library includes a Qt header with that
#    library's compile settings and must fail to compile (test qt_free.*).

function(_pino_qt_free_walk lib item seen_var)
  set(seen ${${seen_var}})
  # $<LINK_ONLY:x> and the like: look at what the expression names.
  string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" name "${item}")
  if(name MATCHES "(^|[^A-Za-z])(Qt[0-9]*::|libQt|Qt[0-9]+[A-Z])")
    message(FATAL_ERROR "${lib} must not link Qt, but it links ${name}")
  endif()
  if(NOT TARGET "${name}" OR "${name}" IN_LIST seen)
    return()
  endif()
  list(APPEND seen "${name}")
  set(${seen_var} ${seen} PARENT_SCOPE)
  get_target_property(type ${name} TYPE)
  set(deps)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${name} LINK_LIBRARIES)
    if(direct)
      list(APPEND deps ${direct})
    endif()
  endif()
  get_target_property(iface ${name} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND deps ${iface})
  endif()
  foreach(dep IN LISTS deps)
    _pino_qt_free_walk(${lib} "${dep}" seen)
  endforeach()
  set(${seen_var} ${seen} PARENT_SCOPE)
endfunction()

function(pino_check_qt_free)
  get_property(libs GLOBAL PROPERTY PINO_QT_FREE_LIBS)
  foreach(lib IN LISTS libs)
    set(seen)
    _pino_qt_free_walk(${lib} ${lib} seen)
  endforeach()
endfunction()
