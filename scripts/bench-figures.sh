#!/usr/bin/env bash
# The headline figures of the benchmarks, measured ROUNDS times (default 3) in
# the Release build folder BUILD_DIR, printed as one markdown table: a column
# per round, then the least, the median and the greatest, and the spread (the
# greatest less the least, against the median). Each round runs restore_bench
# (its default 100, 1,000 and 10,000 stopped tasks; the 100 pays the one-time
# costs) and run_timing for 100 and 1,000 every-second tasks, 15 s each. A
# missed target does not stop it: the figures are the point; a broken run
# does. The load average before and after goes under the table, since other
# work on the machine moves every figure.
#
#   scripts/bench-figures.sh BUILD_DIR [ROUNDS]
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [ROUNDS]" >&2
  exit 2
fi
build="$1"
rounds="${2:-3}"
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "ROUNDS is a whole number of at least 1, not '$rounds'" >&2
  exit 2
fi
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
if [ "$build_type" != Release ]; then
  echo "$build is not a Release build folder (CMAKE_BUILD_TYPE '${build_type}'); configure one with" >&2
  echo "  cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release" >&2
  exit 2
fi
# Figures of the sources as they are, not of older binaries.
cmake --build "$build" --target restore_bench run_timing >&2
export QT_QPA_PLATFORM=offscreen

# Runs a benchmark, its report to stdout; exit 1 is a missed target, which
# is fine here, anything else is not.
run() {
  local rc=0
  "$@" 2>/dev/null || rc=$?
  if [ "$rc" -gt 1 ]; then
    echo "$(basename "$1") failed (exit $rc)" >&2
    exit 2
  fi
}

# The figures of round r go to rows/<row>/r, one number each.
rows="$(mktemp -d)"
trap 'rm -rf "$rows"' EXIT
note() { mkdir -p "$rows/$1" && printf '%s\n' "$2" >"$rows/$1/$3"; }
# The number after `word` in `line`.
after() { sed -n "s/.*$2 \([0-9.]*\).*/\1/p" <<<"$1"; }

load_before="$(uptime)"
for ((r = 1; r <= rounds; r++)); do
  echo "round $r of $rounds" >&2
  restore="$(run "$build/bench/restore_bench")"
  timing="$(run "$build/bench/run_timing" 15 100 1000)"
  grep -E '^(restore_bench|run_timing):' <<<"$restore
$timing" >&2 || true
  r1000="$(grep '^restore_bench: 1000 stopped' <<<"$restore" || true)"
  r10000="$(grep '^restore_bench: 10000 stopped' <<<"$restore" || true)"
  t100="$(grep '^run_timing: 100 task(s)' <<<"$timing" || true)"
  t1000="$(grep '^run_timing: 1000 task(s)' <<<"$timing" || true)"
  note 1 "$(after "$r1000" 'settled in')" "$r"
  note 2 "$(after "$r10000" 'settled in')" "$r"
  note 3 "$(sed -n 's/.* \([0-9.]*\) KiB resident per task.*/\1/p' <<<"$r10000")" "$r"
  note 4 "$(after "$t100" 'p99')" "$r"
  note 5 "$(after "$t100" 'CPU')" "$r"
  note 6 "$(after "$t1000" 'CPU')" "$r"
done
load_after="$(uptime)"

labels=(
  ""
  "restore of 1,000 stopped tasks, until settled (s)"
  "restore of 10,000 stopped tasks, until settled (s)"
  "resident memory per restored task at 10,000 (KiB)"
  "run lateness p99, 100 every-second tasks (ms)"
  "CPU share, 100 every-second tasks (% of a core)"
  "CPU share, 1,000 every-second tasks (% of a core)"
)
header="| figure |"
rule="|---|"
for ((r = 1; r <= rounds; r++)); do
  header+=" round $r |"
  rule+="---:|"
done
echo "$header min | median | max | spread |"
echo "$rule---:|---:|---:|---:|"
for row in 1 2 3 4 5 6; do
  values=()
  for ((r = 1; r <= rounds; r++)); do values+=("$(cat "$rows/$row/$r")"); done
  for v in "${values[@]}"; do
    if [ -z "$v" ]; then
      echo "no figure for '${labels[$row]}' in a round: has a report's wording changed?" >&2
      exit 2
    fi
  done
  # The rounds in their order, then the summary of the sorted values.
  sorted="$(printf '%s\n' "${values[@]}" | sort -g | tr '\n' ' ')"
  awk -v label="${labels[$row]}" -v in_order="${values[*]}" -v sorted="$sorted" 'BEGIN {
    n = split(in_order, v, " ")
    split(sorted, s, " ")
    median = n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
    spread = median > 0 ? sprintf("%.0f %%", 100 * (s[n] - s[1]) / median) : "-"
    printf "| %s |", label
    for (i = 1; i <= n; i++) printf " %s |", v[i]
    printf " %s | %s | %s | %s |\n", s[1], median, s[n], spread
  }'
done
echo
echo "Spread: (max - min) / median. Restore times until settled: the layout left to the event loop done and painted."
echo "Load before: ${load_before#*load average: }; after: ${load_after#*load average: } (uptime's 1, 5 and 15 min)."
