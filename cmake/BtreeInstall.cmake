# What `cmake --install` puts under its prefix, in two components that
# packages can take apart:
#   Runtime      bin/btree
#   Development  lib/libbinary_tree.a, include/btree/binary_tree.h, the
#                pkg-config file lib/pkgconfig/btree.pc and the CMake
#                package lib/cmake/btree, for
#                find_package(btree 1.0 CONFIG REQUIRED) and
#                target_link_libraries(... btree::binary_tree)
# (lib/ is CMAKE_INSTALL_LIBDIR: lib/x86_64-linux-gnu in Debian's layout.)
# Every path in the package is relative to the prefix, so a prefix can be
# moved after the install.
include(CMakePackageConfigHelpers)

set(btree_package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/btree")

# The program installs when asked for (BTREE_INSTALL, on for btree built on
# its own). The library's rules stand whenever the library is built: a
# parent project that installs and exports a target of its own linking
# btree::binary_tree needs the library in an export set to generate, and its
# callers need the library, header and package installed beside its own.
if(BTREE_INSTALL)
  install(TARGETS btree
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime)
endif()
install(TARGETS binary_tree EXPORT btreeTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Development)

# A stripped install (cmake --install --strip, and every package) also
# drops the compiler's version notes (.comment, .note), as Debian's dh_strip
# does: strip keeps them in the program, and leaves a static library alone.
# ELF files only.
if(CMAKE_OBJCOPY AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(btree_strip_files "${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:binary_tree>")
  if(BTREE_INSTALL)
    list(APPEND btree_strip_files "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:btree>")
  endif()
  foreach(file IN LISTS btree_strip_files)
    if(file MATCHES "binary_tree")
      set(component Development)
      set(extra --strip-debug --enable-deterministic-archives)
    else()
      set(component Runtime)
      set(extra "")
    endif()
    install(CODE "
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\")
      if(CMAKE_INSTALL_DO_STRIP AND EXISTS \"\${path}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" ${extra}
                                --remove-section=.comment --remove-section=.note \"\${path}\"
                        RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"objcopy \${path}: \${failed}\")
        endif()
      endif()" COMPONENT ${component})
  endforeach()
endif()
install(FILES "${PROJECT_BINARY_DIR}/include/btree/binary_tree.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/btree" COMPONENT Development)
install(EXPORT btreeTargets
  NAMESPACE btree::
  DESTINATION "${btree_package_dir}"
  COMPONENT Development)

configure_package_config_file(cmake/btreeConfig.cmake.in
  "${PROJECT_BINARY_DIR}/btreeConfig.cmake"
  INSTALL_DESTINATION "${btree_package_dir}")
# 1.x serves every caller that asks for 1.y with y <= x; a 2.0 breaks them.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/btreeConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/btreeConfig.cmake"
  "${PROJECT_BINARY_DIR}/btreeConfigVersion.cmake"
  DESTINATION "${btree_package_dir}" COMPONENT Development)

# The same library for pkg-config (btree.pc), with the include callers of the
# CMake package use, <btree/binary_tree.h>. Its paths start from the folder
# pkg-config finds it in (${pcfiledir}), so a moved prefix works here too;
# only an absolute install folder is written as it is.
#
# An install into the system's own prefix, /usr, is never moved, and there
# the folders are written as they are (prefix=/usr, as Debian's libraries
# have it): pkg-config leaves out -I and -L for its system folders only when
# it sees them by name, and a path through ${pcfiledir}/../.. is not one, so
# such a -L would come ahead of the multiarch folders.
# -DBTREE_PC_RELOCATABLE=ON or OFF chooses either way; unset, it follows the
# prefix each time the build is configured.
if(DEFINED BTREE_PC_RELOCATABLE)
  set(btree_pc_relocatable "${BTREE_PC_RELOCATABLE}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(btree_pc_relocatable OFF)
else()
  set(btree_pc_relocatable ON)
endif()
set(btree_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(btree_pc_relocatable)
  file(RELATIVE_PATH btree_pc_up "/p/${btree_pc_dir}" "/p")
  string(REGEX REPLACE "/$" "" btree_pc_up "${btree_pc_up}")
  set(btree_pc_prefix "\${pcfiledir}/${btree_pc_up}")
else()
  set(btree_pc_prefix "${CMAKE_INSTALL_PREFIX}")
endif()
foreach(kind includedir libdir)
  string(TOUPPER "${kind}" upper)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${upper}}")
    set(btree_pc_${kind} "${CMAKE_INSTALL_${upper}}")
  else()
    set(btree_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${upper}}")
  endif()
endforeach()
configure_file(cmake/btree.pc.in "${PROJECT_BINARY_DIR}/btree.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/btree.pc" DESTINATION "${btree_pc_dir}"
  COMPONENT Development)
