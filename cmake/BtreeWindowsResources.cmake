# btree.exe's version resource and application manifest (cmake/btree.rc.in,
# cmake/btree.exe.manifest.in), for Windows builds. The versions are the
# project's: 1.1.0 is 1,1,0,0 in the resource's numbers and 1.1.0.0 in the
# manifest's assembly version. The copyright notice is the copyright file's
# "Copyright ..." line. MinGW's windres takes the manifest into the
# resources (type 24, RT_MANIFEST, id 1: the one Windows reads when the
# program starts); MSVC's linker writes a manifest of its own, so there it
# is given as the linker's input instead.
#
# The manifest has the program run with the rights of whoever starts it
# (asInvoker: no elevation prompt, no file or registry virtualisation) and
# names the Windows versions it is written for, Vista to 11, so that they
# give it their own behaviour rather than an older one's. It sets no active
# code page: the program takes the system's code pages, as it always has,
# and its texts are GBK bytes for a console that uses code page 936.
if(WIN32)
  enable_language(RC)
endif()

function(btree_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} 0)
  list(JOIN numbers "," btree_rc_version)
  list(JOIN numbers "." btree_manifest_version)
  file(STRINGS "${PROJECT_SOURCE_DIR}/copyright" btree_rc_copyright REGEX "^Copyright " LIMIT_COUNT 1)
  if(NOT btree_rc_copyright)
    message(FATAL_ERROR "${PROJECT_SOURCE_DIR}/copyright has no \"Copyright ...\" line")
  endif()
  string(REPLACE "\"" "\"\"" btree_rc_copyright "${btree_rc_copyright}")
  set(dir "${PROJECT_BINARY_DIR}/resources")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/btree.exe.manifest.in" "${dir}/btree.exe.manifest" @ONLY)
  if(MSVC)
    set(btree_rc_manifest "")
    target_sources(${target} PRIVATE "${dir}/btree.exe.manifest")
  else()
    set(btree_rc_manifest "\n// The application manifest.\n1 24 \"${dir}/btree.exe.manifest\"")
  endif()
  configure_file("${PROJECT_SOURCE_DIR}/cmake/btree.rc.in" "${dir}/btree.rc" @ONLY)
  target_sources(${target} PRIVATE "${dir}/btree.rc")
  set_property(SOURCE "${dir}/btree.rc" APPEND PROPERTY OBJECT_DEPENDS "${dir}/btree.exe.manifest")
endfunction()
