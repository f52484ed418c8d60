# Run by cpack after each generator has written its files and before it
# copies them out and writes their checksums (CPACK_POST_BUILD_SCRIPTS), on
# the files it lists in CPACK_PACKAGE_FILES.
#
# CPack's archives hold their entries in the order the build folder's file
# system lists them (a tmpfs lists another order than ext4), give the zip's
# entries the owner numbers of whoever packages, and count a .deb's
# Installed-Size from folder sizes, which differ between file systems too.
# So every file is written again here from its contents alone:
#   .tar.gz  entries sorted by name, owner root, every time the release time,
#            gzip without a name or time;
#   .zip     entries sorted by name, every time the release time, modes 755
#            and 644, no owner numbers;
#   .deb     Installed-Size counted from the files, the Multi-Arch field
#            added where asked for, then rebuilt by dpkg-deb,
#            which sorts the entries, makes root their owner and clamps their
#            times to the release time.
# The release time is SOURCE_DATE_EPOCH, which BtreeCPackOptions.cmake has set.
cmake_minimum_required(VERSION 3.25)

if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "btree repack: no release time in SOURCE_DATE_EPOCH")
endif()
set(btree_epoch "$ENV{SOURCE_DATE_EPOCH}")
# tar and zip read the times they store in local time: here that is UTC.
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C)

function(btree_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "btree repack: ${command}: ${failed}")
  endif()
endfunction()

# Unpacks nothing itself: gives a fresh empty folder beside the package.
function(btree_fresh_dir out package)
  set(dir "${package}.repack")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# Folders and programs 755, other files 644, every time the release time.
function(btree_fix_modes_and_times dir)
  btree_run(chmod -R u+rwX,go+rX,go-w "${dir}")
  btree_run(find "${dir}" -exec touch -h -d "@${btree_epoch}" "{}" +)
endfunction()

function(btree_repack_tgz package)
  btree_fresh_dir(dir "${package}")
  btree_run(tar -C "${dir}" -xzf "${package}")
  # The tarball is one install tree: the doc folder of the -dev package
  # keeps the library's document alone, as its copyright file and changelog
  # are the same as btree's beside it.
  file(GLOB dev_docs "${dir}/*/share/doc/btree-dev/copyright"
                     "${dir}/*/share/doc/btree-dev/changelog.gz")
  if(dev_docs)
    file(REMOVE ${dev_docs})
  endif()
  btree_fix_modes_and_times("${dir}")
  file(GLOB top RELATIVE "${dir}" "${dir}/*")
  execute_process(
    COMMAND tar -C "${dir}" --sort=name --format=gnu --mtime=@${btree_epoch}
            --owner=0 --group=0 --numeric-owner -cf - ${top}
    COMMAND gzip -9n
    OUTPUT_FILE "${package}"
    RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "btree repack: tar | gzip for ${package}: ${results}")
  endif()
  file(REMOVE_RECURSE "${dir}")
endfunction()

function(btree_repack_zip package)
  btree_fresh_dir(dir "${package}")
  btree_run(unzip -q "${package}" -d "${dir}")
  btree_fix_modes_and_times("${dir}")
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  # The folders get their own entries, each listed before what it holds.
  set(listed "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${dir}/${entry}")
      string(APPEND listed "${entry}/\n")
    else()
      string(APPEND listed "${entry}\n")
    endif()
  endforeach()
  file(WRITE "${dir}.list" "${listed}")
  file(REMOVE "${package}")
  # -X: no extra fields (owner numbers, times beyond the DOS one); -D would
  # drop the folders, which are listed instead.
  execute_process(COMMAND zip -q -X -9 "${package}" -@
                  WORKING_DIRECTORY "${dir}" INPUT_FILE "${dir}.list"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "btree repack: zip for ${package}: ${failed}")
  endif()
  file(REMOVE_RECURSE "${dir}" "${dir}.list")
endfunction()

function(btree_repack_deb package)
  btree_fresh_dir(dir "${package}")
  btree_run(dpkg-deb -R "${package}" "${dir}/root")
  btree_fix_modes_and_times("${dir}/root")
  # Installed-Size in KiB as dpkg-gencontrol counts it: each file's size
  # rounded up to a whole KiB, and 1 for each folder, the package's root
  # included (its control folder DEBIAN is not installed, and not counted).
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${dir}/root/*")
  set(kib 1)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "/root/DEBIAN(/|$)")
      continue()
    endif()
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${entry}" bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ "${dir}/root/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control
         "${control}")
  # The packages named in CPACK_BTREE_MULTIARCH_SAME are "Multi-Arch: same".
  if(control MATCHES "(^|\n)Package: ([^\n]+)\n" AND CMAKE_MATCH_2 IN_LIST CPACK_BTREE_MULTIARCH_SAME)
    string(REGEX REPLACE "\nArchitecture: ([^\n]+)\n" "\nArchitecture: \\1\nMulti-Arch: same\n"
           control "\n${control}")
    string(SUBSTRING "${control}" 1 -1 control)
  endif()
  file(WRITE "${dir}/root/DEBIAN/control" "${control}")
  btree_run(touch -h -d "@${btree_epoch}" "${dir}/root/DEBIAN/control" "${dir}/root/DEBIAN")
  file(REMOVE "${package}")
  btree_run(dpkg-deb --root-owner-group -Zgzip -z9 -b "${dir}/root" "${package}")
  file(REMOVE_RECURSE "${dir}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    btree_repack_tgz("${package}")
  elseif(package MATCHES "\\.zip$")
    btree_repack_zip("${package}")
  elseif(package MATCHES "\\.deb$")
    btree_repack_deb("${package}")
  endif()
endforeach()
