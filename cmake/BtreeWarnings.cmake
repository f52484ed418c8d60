# The warning level every target of this project builds with: all warnings,
# and, when btree is the project being built, each one an error. Added to
# another project, btree's warnings stay warnings: a flag of the parent's
# (say -Wpadded, which the node record trips) must not break its build. The
# flags are private to each target, so none of them reaches a caller.
#
# The errors come from the COMPILE_WARNING_AS_ERROR property, so
# `cmake --compile-no-warning-as-error` turns them off for one configure.
#
# A Windows build with GCC or Clang (MinGW, or the cross build) adds the
# counterparts of what MSVC's /W4 warns of beyond -Wall -Wextra: names that
# hide others (C4456 to C4459) and conversions that may lose data (C4244,
# C4267), so that a build checked here is also clean under MSVC.
function(btree_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(WIN32)
      target_compile_options(${target} PRIVATE -Wshadow -Wconversion -Wsign-conversion)
    endif()
  endif()
  if(btree_IS_TOP_LEVEL)
    set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
  endif()
endfunction()
