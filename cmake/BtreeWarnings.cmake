# The warning level every target of this project builds with: all warnings,
# and each one an error.
#
# A Windows build with GCC or Clang (MinGW, or the cross build) adds the
# counterparts of what MSVC's /W4 warns of beyond -Wall -Wextra: names that
# hide others (C4456 to C4459) and conversions that may lose data (C4244,
# C4267), so that a build checked here is also clean under MSVC.
function(btree_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    if(WIN32)
      target_compile_options(${target} PRIVATE -Wshadow -Wconversion -Wsign-conversion)
    endif()
  endif()
endfunction()
