# kalvo_add_module(NAME SOURCES...): a part of the programs that they load
# the first time they use it (os::moduleEntry), so that a start maps only
# what its first window needs. It lands in bin/modules of the build, beside
# the programs, and is installed to <prefix>/lib/kalvo-remote, where an
# installed program in <prefix>/bin looks for it. A module must not call
# into the program: it links shared libraries only.
function(kalvo_add_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/modules
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(NOT WIN32 AND NOT APPLE)
    # Every symbol the module uses is resolved when it is built, not found
    # missing when a user first needs it.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION lib/kalvo-remote)
endfunction()
