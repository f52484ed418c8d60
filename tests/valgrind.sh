#!/usr/bin/env bash
# Runs the btree program under valgrind's memcheck once per line below, each
# line on its standard input (the first list ending in a line feed, the
# second with none, as a file whose last line is unended gives it), and fails
# on any memory error or any block definitely, indirectly or possibly lost.
# Blocks still reachable at exit, such as the C++ runtime's emergency
# exception pool, are the runtime's own and are neither shown nor counted.
#
#   tests/valgrind.sh [PROGRAM]      (default: build/test/btree)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/test/btree}

lines=(
  'A(B(D,E),C(F))'
  'A(B,C,D)'               # the second right child replaces the first
  'A(B(C)D)'               # D replaces the subtree B(C)
  'A(B(C(D))E,F(G),H)'     # subtrees of several nodes replaced
  'A(B)(C)'
  'AB(C)D)(E'
  ')A(B))(C'
  '(A,B)'
  '(,)'
  ''
  "A($(printf 'b%.0s' {1..120}))"           # over 99 bytes: the rest is left unread
  "a$(printf '(a%.0s' {1..60})"             # nested as deep as a line allows
  "A$(printf '(B)%.0s' {1..40})"            # a chain grown by reopening
)

# Without a line feed the read ends at the end of input: the line must still
# be ended there, or what follows it in the program's buffer is read unset.
unended=(
  'A(B(D,E),C(F))'
  'A(B,'
  ''
)

failed=0
# Runs one line, then 'end' (a line feed or nothing).
check() {
  local line=$1 end=$2
  if ! printf '%s%s' "$line" "$end" | valgrind --quiet --error-exitcode=1 --leak-check=full \
      --show-leak-kinds=definite,indirect,possible \
      --errors-for-leak-kinds=definite,indirect,possible \
      "$program" >/dev/null; then
    echo "valgrind: memory fault on line: $line${end:- (with no line feed)}" >&2
    failed=1
  fi
}
for line in "${lines[@]}"; do
  check "$line" $'\n'
done
for line in "${unended[@]}"; do
  check "$line" ""
done
[ "$failed" -eq 0 ] &&
  echo "valgrind: $((${#lines[@]} + ${#unended[@]})) lines, no memory error, nothing lost"
exit "$failed"
