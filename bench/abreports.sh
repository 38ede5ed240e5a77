#!/usr/bin/env bash
# Compares the report benchmarks of two commits on this machine:
#
#     bench/abreports.sh BEFORE AFTER [rounds] [turns] [scale]
#
# (defaults: 3 rounds of each report a run, 3 turns, scale 200). Each commit
# is exported (git archive, the checkout is left as it is) and built in
# Release into a folder of its own, bench_disbursement, bench_transfercost and
# bench_request only. Then, turn after turn, each benchmark runs once per
# build, the two builds taking turns to go first. A run prints each report's
# median of its rounds; the table at the end gives per report the median of
# those over the turns for both builds, their ratio, the limit of 1.25 times
# the first build (25 ms more below 100 ms) and the multiple of the bare
# grouped sum of the same run ("floor", bench_disbursement's). The load
# average goes with every run, and all runs are kept in runs.txt.
#
# BUDGET_AB_BENCHES names fewer benchmarks ("bench_transfercost").
# The folder is BUDGET_AB_DIR, else a new one under /tmp; given again, its
# builds are reused (a side whose commit differs is exported and built
# anew). With the PostgreSQL test server known
# (source tools/pgtest.sh; pg_start) the benchmarks run on it too.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
before=$1
after=$2
rounds=${3:-3}
turns=${4:-3}
scale=${5:-200}
work=${BUDGET_AB_DIR:-$(mktemp -d /tmp/budget-ab.XXXXXX)}
mkdir -p "$work"
jobs=$(nproc 2>/dev/null || echo 2)
read -r -a benches <<<"${BUDGET_AB_BENCHES:-bench_disbursement bench_transfercost bench_request}"

build() { # side commit
  local src="$work/src-$1" out="$work/build-$1" commit
  commit=$(git -C "$here" rev-parse "$2^{commit}")
  if [ "$(cat "$src/.commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$src"
    mkdir -p "$src"
    git -C "$here" archive "$commit" | tar -x -C "$src"
    echo "$commit" >"$src/.commit"
  fi
  echo "ab: building $1 (${commit:0:7}) in $out"
  cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$out" --target "${benches[@]}" -j "$jobs" -- -l "$jobs" >"$out.log" 2>&1 \
    || { tail -n 40 "$out.log"; exit 1; }
}
build before "$before"
build after "$after"

runs="$work/runs.txt"
: >"$runs"
for ((turn = 1; turn <= turns; ++turn)); do
  order=(before after)
  [ $((turn % 2)) -eq 0 ] && order=(after before)
  for bench in "${benches[@]}"; do
    for side in "${order[@]}"; do
      echo "ab: turn $turn, $side, $bench, load $(cut -d' ' -f1-3 /proc/loadavg)"
      echo "@@ $turn $side $bench load $(cut -d' ' -f1-3 /proc/loadavg)" >>"$runs"
      (cd "$work" && QT_QPA_PLATFORM=offscreen "$work/build-$side/bench/$bench" "$scale" "$rounds") >>"$runs" 2>&1
    done
  done
done

python3 - "$runs" "$before" "$after" <<'EOF'
import re, statistics, sys
runs, before, after = sys.argv[1:4]
line = re.compile(r'^(sqlite|postgres)\s+(.+?)\s+min\s+[\d.]+\s+median\s+([\d.]+) ms')
medians = {}   # (backend, report, side) -> [median per turn]
floors = {}    # (backend, side, turn) -> floor ms
order = []     # (backend, report) in the order printed
loads = []
side = turn = None
for text in open(runs, encoding='utf-8', errors='replace'):
    if text.startswith('@@ '):
        parts = text.split()
        turn, side = int(parts[1]), parts[2]
        loads.append(float(parts[5]))
        continue
    m = line.match(text)
    if not m or side is None:
        continue
    backend, report, ms = m.group(1), m.group(2).strip(), float(m.group(3))
    if report.startswith('floor'):
        floors[(backend, side, turn)] = ms
        continue
    if report.startswith('list-form'):
        continue
    if (backend, report) not in order:
        order.append((backend, report))
    medians.setdefault((backend, report, side), []).append((turn, ms))

def floor_of(backend, s):
    values = [v for (b, x, _), v in floors.items() if b == backend and x == s]
    return statistics.median(values) if values else None

print(f"\nmedians over the turns of each run's median, ms ({before} against {after});"
      f" load average (1 minute) {min(loads):.1f} to {max(loads):.1f} at the runs' starts\n")
print("| backend | report | before | after | after/before | limit | after/floor |")
print("|---|---|---:|---:|---:|---:|---:|")
over = 0
for backend, report in order:
    b = [ms for _, ms in medians.get((backend, report, 'before'), [])]
    a = [ms for _, ms in medians.get((backend, report, 'after'), [])]
    if not b or not a:
        continue
    mb, ma = statistics.median(b), statistics.median(a)
    limit = mb + 25 if mb < 100 else 1.25 * mb
    floor = floor_of(backend, 'after')
    mark = '' if ma <= limit else ' (over)'
    over += ma > limit
    multiple = f"{ma / floor:.1f}" if floor else ''
    print(f"| {backend} | {report} | {mb:.0f} | {ma:.0f} | {ma / mb:.2f}{mark} | {limit:.0f} | {multiple} |")
for backend in sorted({b for b, _ in order}):
    fb, fa = floor_of(backend, 'before'), floor_of(backend, 'after')
    if fb and fa:
        print(f"| {backend} | floor: grouped sum per sub-activity | {fb:.0f} | {fa:.0f} | | | |")
print(f"\nreports over the limit: {over}")
EOF
echo "ab: runs kept in $runs"
