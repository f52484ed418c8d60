# The warning level every target of this project builds with: all warnings,
# and, when btree is the project being built, each one an error. Added to
# another project, btree's warnings stay warnings: a flag of the parent's
# (say -Wpadded, which the node record trips) must not break its build. The
# flags are private to each target, so none of them reaches a caller.
#
# The errors come from the COMPILE_WARNING_AS_ERROR property, which the
# option BTREE_WARNINGS_AS_ERRORS sets (on when btree is the project being
# built). The option is passed on to the Windows cross build, so
# -DBTREE_WARNINGS_AS_ERRORS=OFF turns the errors off in both; `cmake
# --compile-no-warning-as-error` turns them off in the build it configures
# only.
option(BTREE_WARNINGS_AS_ERRORS "Treat warnings in btree's own code as errors"
       ${PROJECT_IS_TOP_LEVEL})
#
# GCC and Clang add, on every system, the counterparts of what MSVC's /W4
# warns of beyond -Wall -Wextra: names that hide others (C4456 to C4459) and
# conversions that may lose data (C4244, C4267). So a Linux build stops where
# a MinGW build would; /W4 has more (C4127, C4702, the C4996 family) that
# only an MSVC build shows.
function(btree_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                              -Wsign-conversion)
  endif()
  if(BTREE_WARNINGS_AS_ERRORS)
    set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
  endif()
endfunction()
