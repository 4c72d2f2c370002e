#!/usr/bin/env bash
# KV Duovex at rest against the loudness meter users pick instead: x42's EBU R128 meter from Debian's x42-plugins,
# run by lilv's lv2bench (Debian's lilv-utils) as a black box: its process() for 60 s of audio in blocks of 256
# frames. Ours: bench/duovex_at_rest_bench.cpp, one instance's audio side and idle ticks for a second of 48 kHz noise
# in blocks of 256 frames (nothing loaded; then a version playing without a listening filter). Both are wall times of
# one thread, taken in turns; the ratio printed is the median of the rounds. Not part of the test command; the
# figures go to docs/performance.md.
# Usage: bench/duovex_vs_meter.sh [rounds] (default 5). Installs lilv-utils and x42-plugins when they are missing
# (as root), and builds the benchmark in build/bench (Release).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-5}"
peer="http://gareus.org/oss/lv2/meters#EBUr128"
frames=2880000  # 60 s at 48 kHz

if ! dpkg -s lilv-utils x42-plugins > /dev/null 2>&1; then
  [ "$(id -u)" = 0 ] || { echo "duovex_vs_meter: lilv-utils and x42-plugins are missing; install them as root"; exit 1; }
  apt-get install -y --no-install-recommends lilv-utils x42-plugins > /dev/null
fi
cd "$root"
source scripts/build-env
kv_configure build/bench -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCHMARKS=ON
cmake --build build/bench --target duovex_at_rest_bench -j "${KV_JOBS}" > /dev/null
ours="$root/build/bench/out/bench/duovex_at_rest_bench"

# Percent of one core: the peer from lv2bench's seconds for $frames frames, ours from seconds of audio per second.
peer_percent() {
  lv2bench -b 256 -n "$frames" "$peer" 2> /dev/null | awk -v f="$frames" '$2 ~ /^http/ { printf "%.4f", 100 * $1 / (f / 48000) }'
}
our_percent() {
  "$ours" --benchmark_filter="BM_DuovexSecondAtRest/$1/" --benchmark_min_time=2 --benchmark_format=json 2> /dev/null |
    python3 -c 'import json, sys; b = json.load(sys.stdin)["benchmarks"][0]; print("%.4f" % (100 / b["x_realtime"]))'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v p="$2" 'BEGIN { printf "%.2f", a / p }'; }

printf "%-6s %-10s %-16s %-16s %s\n" round "x42 R128" "Duovex, nothing" "Duovex, version" "ratios"
nothing=() version=()
for ((r = 1; r <= rounds; r++)); do
  p="$(peer_percent)"
  a="$(our_percent 0)"
  b="$(our_percent 1)"
  nothing+=("$(ratio "$a" "$p")")
  version+=("$(ratio "$b" "$p")")
  printf "%-6s %-10s %-16s %-16s %s %s\n" "$r" "$p%" "$a%" "$b%" "${nothing[-1]}" "${version[-1]}"
done
echo "median ratio ours/peer (% of a core, audio and idle work together): $(printf "%s\n" "${nothing[@]}" | median)" \
  "with nothing loaded, $(printf "%s\n" "${version[@]}" | median) with a version playing (target: at most 2)"
