#!/usr/bin/env bash
# Times whole runs of btree, from start to exit, with a typed line on standard
# input and standard output discarded, against btree_floor: a C program that
# does the same console I/O and nothing else. Beside them, in the same rounds,
# btree_shared_runtime: the same program as the .deb builds it, loading the
# shared C++ runtime (libstdc++.so.6) where btree, as the tarball and a plain
# build have it, carries it linked in. For each round it prints the median
# time of a run of each and the ratios of both btree builds over floor; at
# the end, the median and the range of the rounds' ratios, and of shared
# over linked-in. Many short rounds in
# alternating order, rather than one long one, keep other work on the machine
# from favouring either program.
#
#   bash bench/run-time.sh              builds the bench preset, then times
#   RUNS=50 ROUNDS=1 bash bench/run-time.sh     a quick look
#   TIMER=loop bash bench/run-time.sh           the plain loop, even with hyperfine
#   BTREE=path/to/btree bash bench/run-time.sh  another build of btree
#   BTREE_SHARED=path bash bench/run-time.sh    another in the shared one's place
#
# With hyperfine, each round is one hyperfine call. A hyperfine that can feed
# standard input itself (--input) runs both programs directly. An older one
# (Debian 12 has 1.15) gives them no input, so both are started through
# btree_feed, which opens the line as standard input and replaces itself with
# the program; btree_feed is timed alone in the same call and its time taken
# off both. Without hyperfine, a plain loop times RUNS runs of each; that loop
# starts each run from bash, whose cost is not taken off, so its ratio is
# closer to 1 than the true one, and its times are means. hyperfine runs the
# commands without a shell but splits them into words as a shell would, so
# the paths it gets are quoted.
set -euo pipefail
# A BTREE given relative to where the script was started.
if [ -n "${BTREE:-}" ]; then
  BTREE=$(realpath "$BTREE")
fi
cd "$(dirname "$0")/.."

runs=${RUNS:-200}
rounds=${ROUNDS:-21}
line_text=${LINE:-'A(B(D,E),C(F))'}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
btree=${BTREE:-$PWD/build/bench/btree}
shared=${BTREE_SHARED:-$PWD/build/bench/bench/btree_shared_runtime}
floor=$PWD/build/bench/bench/btree_floor
feed=$PWD/build/bench/bench/btree_feed
declare -A prog=([floor]=$floor [btree]=$btree [shared]=$shared)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
line=$work/line.txt
printf '%s\n' "$line_text" >"$line"

# Both programs must give a full report on this input before timing means
# anything.
for p in "$floor" "$btree" "$shared"; do
  if [ "$("$p" <"$line" | wc -l)" -ne 8 ]; then
    echo "run-time.sh: $p did not print its report" >&2
    exit 1
  fi
done

# 'path' quoted for hyperfine's splitting into words, as a POSIX shell would
# read it: in single quotes, a single quote in it closed, escaped and reopened.
quoted() {
  local q="'\\''"
  printf "'%s'" "${1//\'/$q}"
}

# One round: prints "floor_seconds btree_seconds shared_seconds", the median
# time of a run of each. Odd rounds time floor first, even rounds last, so
# that a machine that slows down or speeds up during a round favours none.
round_hyperfine() {
  local json=$work/round.json
  local -a order=(floor btree shared)
  [ $(($1 % 2)) -eq 0 ] && order=(shared btree floor)
  local -a cmds=()
  local failed=no
  if [ "$feed_input" = yes ]; then
    for name in "${order[@]}"; do
      cmds+=(-n "$name" "$(quoted "${prog[$name]}")")
    done
    hyperfine -N --input "$line" --warmup 50 --runs "$runs" --style none \
      --export-json "$json" "${cmds[@]}" >/dev/null 2>"$work/err" || failed=yes
  else
    cmds=(-n feed "$(quoted "$feed") $(quoted "$line")")
    for name in "${order[@]}"; do
      cmds+=(-n "$name" "$(quoted "$feed") $(quoted "$line") $(quoted "${prog[$name]}")")
    done
    hyperfine -N --warmup 50 --runs "$runs" --style none \
      --export-json "$json" "${cmds[@]}" >/dev/null 2>"$work/err" || failed=yes
  fi
  # Its warnings (short commands, outliers) are expected here; its errors not.
  if [ "$failed" = yes ]; then
    cat "$work/err" >&2
    return 1
  fi
  # hyperfine writes each result's "command" before its "median".
  awk -F': *' '/"command"/ {gsub(/[",]/, "", $2); name = $2}
    /"median"/ {gsub(/,/, "", $2); t[name] = $2}
    END {printf "%.9f %.9f %.9f\n", t["floor"] - t["feed"], t["btree"] - t["feed"],
         t["shared"] - t["feed"]}' "$json"
}

round_loop() {
  local p t0 t1 out=""
  for p in "$floor" "$btree" "$shared"; do
    t0=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do
      "$p" <"$line" >/dev/null
    done
    t1=$(date +%s%N)
    out="$out $(awk -v ns=$((t1 - t0)) -v n="$runs" 'BEGIN {printf "%.9f", ns / 1e9 / n}')"
  done
  echo "$out"
}

if [ "${TIMER:-}" != loop ] && command -v hyperfine >/dev/null; then
  how="hyperfine $(hyperfine --version | awk '{print $2}')"
  timer=round_hyperfine
  feed_input=no
  # grep reads all of the help (no -q), so that hyperfine never sees a closed pipe.
  if hyperfine --help | grep -e '--input' >/dev/null; then feed_input=yes; fi
else
  how="a plain loop"
  timer=round_loop
fi

echo "whole runs of btree and btree_shared_runtime against btree_floor, $runs runs each, $rounds rounds, by $how"
echo "input: $line_text"
ratios=()
shared_ratios=()
over=()
for ((r = 1; r <= rounds; r++)); do
  times=$($timer "$r")
  read -r f b s <<<"$times"
  ratio=$(awk -v f="$f" -v b="$b" 'BEGIN {printf "%.3f", b / f}')
  shared_ratio=$(awk -v f="$f" -v s="$s" 'BEGIN {printf "%.3f", s / f}')
  ratios+=("$ratio")
  shared_ratios+=("$shared_ratio")
  over+=("$(awk -v b="$b" -v s="$s" 'BEGIN {printf "%.3f", s / b}')")
  awk -v r="$r" -v f="$f" -v b="$b" -v s="$s" -v x="$ratio" -v y="$shared_ratio" \
    'BEGIN {printf "round %d: floor %.1f us, btree %.1f us, btree_shared_runtime %.1f us, btree/floor %s, btree_shared_runtime/floor %s\n", r, f * 1e6, b * 1e6, s * 1e6, x, y}'
done
# "name: median m of n rounds (range a to b)" of the values after the name.
summary() {
  local name=$1 sorted median
  shift
  sorted=$(printf '%s\n' "$@" | sort -g)
  median=$(echo "$sorted" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  echo "$name: median $median of $rounds rounds (range $(echo "$sorted" | head -1) to $(echo "$sorted" | tail -1))"
}
summary btree/floor "${ratios[@]}"
summary btree_shared_runtime/floor "${shared_ratios[@]}"
summary btree_shared_runtime/btree "${over[@]}"
