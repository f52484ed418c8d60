# The release files, made by CPack from the install tree:
#   on Linux   btree_<version>_<arch>.deb      the program (component Runtime)
#              btree-dev_<version>_<arch>.deb  the library, its header, CMake
#                                              and pkg-config files (Development)
#              btree-<version>-Linux-<cpu>.tar.gz  the whole install tree
#   on Windows btree-<version>-win64.zip       btree.exe, the README, the
#                                              copyright file and the changelog
# each with a .sha256 file beside it. Included by the top-level project only.
#
# The two .deb files follow Debian's split: a user who wants the program gets
# no header or library in /usr/include and /usr/lib, and a caller of the
# library installs btree-dev alone. They take this build's layout, which the
# package preset makes Debian's: the library, its CMake package and btree.pc
# in the multiarch folder (/usr/lib/x86_64-linux-gnu, GNUInstallDirs' choice
# for the prefix /usr on Debian), and the program linked with the shared C++
# runtime (BTREE_STATIC_RUNTIME=OFF).
#
# The tarball is for any Linux, under any prefix: a plain lib/, a btree.pc
# that finds its prefix from its own folder, and the C++ runtime linked in
# (its prefix as configured, /usr/local, is in none of its files).
# A build laid out otherwise makes it from a second build of the same
# sources, in <build>/tarball, with those settings and the same compiler,
# build type and flags.
#
# The documents the packages carry are installed here too, each for the one
# who gets that package. On POSIX systems: the manual page btree(1) with the
# program, and in each Debian package's documentation folder the copyright
# file, the changelog and a document of its own: btree's a README for
# someone who installed the program (doc/installed-readme.md), btree-dev's
# the library's (doc/library.md). The manual page, the changelog and every
# document over 4 KiB are compressed, as Debian asks (gzip -9n: best
# compression, and no name or time in the header, so they repeat). On
# Windows: a README.txt for a Windows user, with CR LF line ends.

set(BTREE_MAINTAINER "btree maintainers <maintainer@btree.invalid>" CACHE STRING
    "Maintainer of the packages, as \"Name <address>\"; the default is a placeholder")

# The version is written by hand in three places besides project(): the
# changelog's latest entry, the manual page's title line and CI's checks. A
# release whose changelog or manual page says another version stops here.
file(STRINGS "${PROJECT_SOURCE_DIR}/changelog" btree_changelog_top LIMIT_COUNT 1)
file(STRINGS "${PROJECT_SOURCE_DIR}/doc/btree.1" btree_man_title REGEX "^\\.TH " LIMIT_COUNT 1)
foreach(pair "changelog;^btree \\(([^)]*)\\) ;${btree_changelog_top}"
             "doc/btree.1;\"btree ([^\"]*)\";${btree_man_title}")
  list(GET pair 0 file)
  list(GET pair 1 pattern)
  list(GET pair 2 line)
  if(NOT line MATCHES "${pattern}" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${file} is not at version ${PROJECT_VERSION}: \"${line}\"")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/changelog" "${PROJECT_SOURCE_DIR}/doc/btree.1")

set(btree_summary "binary tree from bracket notation: traversals, height and counts")
set(btree_dev_summary "binary tree library of btree (static library and header)")

set(btree_docs "${PROJECT_BINARY_DIR}/doc")
if(WIN32)
  # The zip holds what a Windows user runs, at its top: btree.exe, which
  # needs nothing beside it, and its README, with the CR LF line ends and
  # the UTF-8 byte order mark that let Notepad of any Windows show it (its
  # labels are Chinese); beside them the copyright file and the changelog,
  # plain ASCII, with CR LF line ends too.
  string(ASCII 239 187 191 bom)
  foreach(item "doc/windows-readme.txt;README.txt;${bom}" "copyright;copyright.txt;"
               "changelog;changelog.txt;")
    list(GET item 0 doc)
    list(GET item 1 name)
    list(GET item 2 start)
    file(READ "${PROJECT_SOURCE_DIR}/${doc}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${btree_docs}/${name}" "${start}${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${doc}")
    install(FILES "${btree_docs}/${name}" DESTINATION . COMPONENT Runtime)
  endforeach()
else()
  find_program(BTREE_GZIP gzip REQUIRED)
  # Each document with the name it has in the packages, and whether it is
  # compressed: always for the manual page and the changelog, for the others
  # when they are over 4 KiB (Debian's policy, 12.3). The size is read when
  # configuring, which an edit of the document reruns.
  set(btree_gzipped "")
  foreach(item "doc/btree.1;btree.1;gz" "changelog;changelog;gz"
               "doc/installed-readme.md;README.md;size" "doc/library.md;library.md;size")
    list(GET item 0 doc)
    list(GET item 1 name)
    list(GET item 2 rule)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${doc}")
    file(SIZE "${PROJECT_SOURCE_DIR}/${doc}" bytes)
    string(MAKE_C_IDENTIFIER "${name}" var)
    if(rule STREQUAL "gz" OR bytes GREATER 4096)
      set(btree_doc_${var} "${btree_docs}/${name}.gz")
      add_custom_command(OUTPUT "${btree_docs}/${name}.gz"
        COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/${doc}" "${btree_docs}/${name}"
        COMMAND "${BTREE_GZIP}" -9nf "${btree_docs}/${name}"
        DEPENDS "${PROJECT_SOURCE_DIR}/${doc}"
        COMMENT "Compressing ${doc}"
        VERBATIM)
      list(APPEND btree_gzipped "${btree_docs}/${name}.gz")
    else()
      configure_file("${PROJECT_SOURCE_DIR}/${doc}" "${btree_docs}/${name}" COPYONLY)
      set(btree_doc_${var} "${btree_docs}/${name}")
    endif()
  endforeach()
  add_custom_target(btree_docs ALL DEPENDS ${btree_gzipped})

  install(FILES "${btree_doc_btree_1}"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT Runtime)
  # The system's own install, /usr, as the .deb is: lintian's overrides for
  # the package, each with its reason.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    install(FILES "${PROJECT_SOURCE_DIR}/cmake/btree.lintian-overrides"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME btree
            COMPONENT Runtime)
  endif()
  foreach(item "btree;Runtime;${btree_doc_README_md}" "btree-dev;Development;${btree_doc_library_md}")
    list(GET item 0 package)
    list(GET item 1 component)
    list(GET item 2 own)
    install(FILES "${PROJECT_SOURCE_DIR}/copyright" "${btree_doc_changelog}" "${own}"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}" COMPONENT ${component})
  endforeach()
endif()

if(NOT WIN32)
  set(btree_tarball_dir "${PROJECT_BINARY_DIR}")
  if(NOT (CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND BTREE_STATIC_RUNTIME AND btree_pc_relocatable))
    set(btree_tarball_dir "${PROJECT_BINARY_DIR}/tarball")
    include(ExternalProject)
    ExternalProject_Add(tarball_build
      SOURCE_DIR "${PROJECT_SOURCE_DIR}"
      BINARY_DIR "${btree_tarball_dir}"
      CMAKE_ARGS
        "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
        "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}"
        "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
        -DCMAKE_INSTALL_PREFIX=/usr/local
        -DCMAKE_INSTALL_LIBDIR=lib
        -DBTREE_STATIC_RUNTIME=ON
        -DBTREE_PC_RELOCATABLE=ON
        -DBTREE_TESTS=OFF
        "-DBTREE_WARNINGS_AS_ERRORS=${BTREE_WARNINGS_AS_ERRORS}"
        "-DBTREE_MAINTAINER=${BTREE_MAINTAINER}"
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON)
  endif()
  set(CPACK_BTREE_TARBALL_DIR "${btree_tarball_dir}")
  set(CPACK_BTREE_TARBALL_NAME "btree-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
endif()

set(CPACK_PACKAGE_NAME btree)
set(CPACK_PACKAGE_VENDOR "btree")
set(CPACK_PACKAGE_CONTACT "${BTREE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${btree_summary}")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
# The program as users run it: without its symbol table.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)
# Folders made in the packages get these modes whatever the umask of whoever
# packages.
set(btree_dir_modes OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${btree_dir_modes})

# Settings read when cpack runs, not when this is configured: the release
# time, taken from git at packaging time (see the file).
configure_file("${CMAKE_CURRENT_LIST_DIR}/BtreeCPackOptions.cmake.in"
               "${PROJECT_BINARY_DIR}/BtreeCPackOptions.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/BtreeCPackOptions.cmake")
# CPack's archives follow the build folder's file system in their entry
# order (and the .deb in its Installed-Size): each file is written again
# from its contents alone before its checksum is made (see the script).
# It takes tar, gzip, zip, unzip and dpkg-deb, which a Windows host lacks.
if(CMAKE_HOST_UNIX)
  set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/BtreeRepack.cmake")
endif()
# Sources are packed from a clean checkout (git archive), not by cpack:
# package_source would take in build folders and git's history.
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build/" "/\\.cache/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Runtime)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_ARCHIVE_RUNTIME_FILE_NAME "btree-${PROJECT_VERSION}-win64")
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Runtime Development)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SOURCE btree)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME btree)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "${btree_summary}
btree reads one line that describes a binary tree in bracket notation, such
as A(B(D,E),C(F)), builds the tree in its linked form, and prints its
pre-order, in-order and post-order traversals, its height, its node count and
its leaf count. Then it releases the tree and waits for a key press.
.
Its prompt and labels are Chinese, printed as GBK (code page 936) bytes.")

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME btree-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # Its files are all in the multiarch folder or the same for every
  # architecture, so btree-dev of amd64 and of i386 can be installed together:
  # "Multi-Arch: same", which the repack writes (CPack 3.25 has no setting for
  # the field).
  set(CPACK_BTREE_MULTIARCH_SAME btree-dev)
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "${btree_dev_summary}
The tree core of btree as a static C++17 library: a node record and free
functions that build a linked binary tree from bracket notation, release it,
print its three depth-first traversals and count its height, nodes and
leaves. It takes strings of any length.
.
Callers include <btree/binary_tree.h> and link with CMake
(find_package(btree) and the target btree::binary_tree) or with pkg-config
(btree).")
endif()

include(CPack)
