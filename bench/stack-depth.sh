#!/usr/bin/env bash
# Measures the stack each recursive operation of the tree core takes per tree
# level, in each build this machine can make and run, and prints the table of
# bench/README.md: one row per build (see bench/stack_depth.cpp for the
# method). Each build compiles bench/stack_depth.cpp and binary_tree.cpp with
# the optimisation flags CMake gives that configuration, the native ones also
# with the hardening the library gets (cmake/BtreeHardening.cmake), and the
# sanitizer rows with the asan preset's flags; warning flags change no code
# and are left out. A build whose compiler (or, for MinGW, wine) is missing is skipped and
# named on standard error.
#
#   bash bench/stack-depth.sh              every build
#   bash bench/stack-depth.sh gcc-O2 ...   only the builds named
#
# The programs land in build/stack-depth/. It takes about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/stack-depth
# Callers include the header as btree/binary_tree.h, as the build lays it out.
mkdir -p "$out/include/btree"
cp binary_tree.h "$out/include/btree/"
harden='-fstack-protector-strong -fPIE'
fortify='-D_FORTIFY_SOURCE=2'
sanitize='-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer'
# As the asan preset's tests run.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export WINEDEBUG=-all

# name, compiler, flags, label
builds=(
  "gcc-O0|g++|-g $harden|GCC -O0 (Debug)"
  "gcc-O2|g++|-O2 -g -DNDEBUG $harden $fortify|GCC -O2 (RelWithDebInfo: the test preset)"
  "gcc-O3|g++|-O3 -DNDEBUG $harden $fortify|GCC -O3 (Release)"
  "gcc-asan|g++|-g $sanitize $harden|GCC -O0, ASan and UBSan (the asan preset)"
  "clang-O0|clang++|-g $harden|Clang -O0 (Debug)"
  "clang-O2|clang++|-O2 -g -DNDEBUG $harden $fortify|Clang -O2 (RelWithDebInfo)"
  "clang-O3|clang++|-O3 -DNDEBUG $harden $fortify|Clang -O3 (Release)"
  "clang-asan|clang++|-g $sanitize $harden|Clang -O0, ASan and UBSan"
  "mingw-O0|x86_64-w64-mingw32-g++-posix|-g|MinGW -O0 (Debug), under wine"
  "mingw-O2|x86_64-w64-mingw32-g++-posix|-O2 -g -DNDEBUG|MinGW -O2 (RelWithDebInfo), under wine"
  "mingw-O3|x86_64-w64-mingw32-g++-posix|-O3 -DNDEBUG|MinGW -O3 (Release: the Windows tests), under wine"
)

wine=$(command -v wine64 || command -v wine || true)

echo "| Build | BTHeight | NodeCount | LeafCount | PreOrder | InOrder | PostOrder | DestroyBTree | release in CreateBTree | most at height 1500, KiB |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for build in "${builds[@]}"; do
  IFS='|' read -r name cxx flags label <<<"$build"
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  if ! command -v "$cxx" >/dev/null; then
    echo "stack-depth: $name skipped, no $cxx" >&2
    continue
  fi
  run=()
  link=(-pthread -pie)
  exe=$out/$name
  if [[ $cxx == *mingw* ]]; then
    if [ -z "$wine" ]; then
      echo "stack-depth: $name skipped, no wine" >&2
      continue
    fi
    run=("$wine")
    link=(-static)
    exe=$exe.exe
  fi
  # shellcheck disable=SC2086 # the flags are words
  "$cxx" -std=c++17 $flags -I"$out/include" bench/stack_depth.cpp binary_tree.cpp "${link[@]}" -o "$exe"
  # The row goes to standard error, as the walks print to standard output.
  "${run[@]}" "$exe" "$label" 2>&1 >/dev/null | grep -v '^wine: ' || {
    echo "stack-depth: $name failed" >&2
    exit 1
  }
done
