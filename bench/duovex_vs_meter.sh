#!/usr/bin/env bash
# KV Duovex at rest (nothing loaded, no filter, no editor) against the loudness meter users pick instead, x42's EBU
# R128 meter from Debian's x42-plugins (LV2, a black box), one instance per bus on buses fed with steady noise in
# Ardour 7 headless while the transport rolls (bench/bus_instances_session.lua). What counts is the CPU time of the
# whole host process, every thread, those that ended among them (utime + stime of /proc/<pid>/stat), over the rolling
# window, less that of the same session without a plug-in, per instance. Ardour's own threads swing from one start to
# the next by more than a meter costs, so each round runs the sessions A-B-B-A between two of the host alone (none,
# Duovex, meter, meter, Duovex, none) and its ratio compares the means of the pairs; the medians of the rounds are
# printed with their range. The threads of our kit (named "KV...", the idle thread among them) are listed apart, as
# far as they still run at the window's end. Not part of the test command; the figures go to docs/performance.md.
# Usage: bench/duovex_vs_meter.sh [folder holding KVDuovex.vst3] [seconds (10)] [rounds (3)] [bus counts ("8 32")]
# Without a folder it builds the VST3 in build/bench (Release). Installs x42-plugins when it is missing (as root).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
bundles="${1:-}" seconds="${2:-10}" rounds="${3:-3}" counts="${4:-8 32}"
peer="http://gareus.org/oss/lv2/meters#EBUr128"

lua_host="$(command -v ardour7-lua)" || { echo "ardour7-lua is not installed"; exit 1; }
if ! dpkg -s x42-plugins > /dev/null 2>&1; then
  [ "$(id -u)" = 0 ] || { echo "duovex_vs_meter: x42-plugins is missing; install it as root"; exit 1; }
  apt-get install -y --no-install-recommends x42-plugins > /dev/null
fi
if [[ -z "$bundles" ]]; then
  (cd "$root" && source scripts/build-env &&
    kv_configure build/bench -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCHMARKS=ON &&
    cmake --build build/bench --target duovex_vst3 -j "${KV_JOBS}" > /dev/null)
  bundles="$root/build/bench/out/vst3"
fi
bundle="$(cd "$bundles" && pwd)/KVDuovex.vst3"
[[ -d "$bundle" ]] || { echo "$bundle not built"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-duovex-meter.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CACHE_HOME" "$work/vst3"
cp "$root/tests/real-hosts/kv_test_signal.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
ln -s "$bundle" "$work/vst3/KVDuovex.vst3"
export VST3_PATH="$work/vst3"
unset DISPLAY
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$work/vst3/KVDuovex.vst3" > /dev/null 2>&1 ||
  { echo "Ardour's scanner refused KVDuovex.vst3"; exit 1; }

ticks="$(getconf CLK_TCK)"
process_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }  # every thread, ended ones too
kit_ticks() {  # the live threads named "KV..."
  local t sum=0
  for t in /proc/"$1"/task/*; do
    [[ "$(cat "$t/comm" 2> /dev/null)" == KV* ]] || continue
    sum=$((sum + $(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "$t/stat" 2> /dev/null || echo 0)))
  done
  echo "$sum"
}
wait_line() {  # wait_line <log> <text> <pid>
  until grep -q "^$2" "$1"; do
    kill -0 "$3" 2> /dev/null || { cat "$1"; echo "the session ended early"; exit 1; }
    sleep 0.1
  done
}
# measure <mode> <buses>: "<process> <kit threads>", CPU seconds per second of rolling.
measure() {
  local log="$work/$1.log" pid before after kit_before kit_after name="none" kind="LV2"
  case "$1" in duovex) name="KV Duovex" kind="VST3" ;; peer) name="$peer" ;; esac
  rm -rf "$work/session-$1"
  : > "$log"
  "$lua_host" "$here/bus_instances_session.lua" "$name" "$kind" "$work/session-$1" "$2" "$seconds" > "$log" 2>&1 &
  pid=$!
  wait_line "$log" "KV ROLLING" "$pid"
  before="$(process_ticks "$pid")" kit_before="$(kit_ticks "$pid")"
  wait_line "$log" "KV DONE" "$pid"
  after="$(process_ticks "$pid")" kit_after="$(kit_ticks "$pid")"
  wait "$pid" || true
  grep -q "^KV FAIL" "$log" && { cat "$log"; exit 1; }
  awk -v a="$after" -v b="$before" -v ka="$kit_after" -v kb="$kit_before" -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%.4f %.4f\n", (a - b) / t / s, (ka - kb) / t / s }'
}
median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s..%s", lo, hi }'; }

for buses in $counts; do
  ours=() peers=() ratios=() kits=()
  for round in $(seq "$rounds"); do
    read -r n1 _ < <(measure none "$buses")
    read -r d1 k1 < <(measure duovex "$buses")
    read -r p1 _ < <(measure peer "$buses")
    read -r p2 _ < <(measure peer "$buses")
    read -r d2 k2 < <(measure duovex "$buses")
    read -r n2 _ < <(measure none "$buses")
    read -r d p r k < <(awk -v n1="$n1" -v n2="$n2" -v d1="$d1" -v d2="$d2" -v p1="$p1" -v p2="$p2" \
      -v k1="$k1" -v k2="$k2" -v b="$buses" 'BEGIN {
        n = (n1 + n2) / 2; d = ((d1 + d2) / 2 - n) / b * 100; p = ((p1 + p2) / 2 - n) / b * 100
        printf "%.3f %.3f %s %.3f\n", d, p, (p > 0 ? sprintf("%.2f", d / p) : "-"), (k1 + k2) / 2 / b * 100 }')
    printf '%d buses, round %d: host alone %.1f %% of a core; per instance Duovex %.3f %% (kit threads %.3f %%),' \
      "$buses" "$round" "$(awk -v a="$n1" -v b="$n2" 'BEGIN { print (a + b) / 2 * 100 }')" "$d" "$k"
    echo " x42 R128 $p %; ratio $r"
    ours+=("$d") peers+=("$p") kits+=("$k")
    [[ "$r" == "-" ]] || ratios+=("$r")  # the peer below the host's own noise in this round
  done
  echo "$buses buses: median per instance Duovex $(median "${ours[@]}") % of a core ($(range "${ours[@]}")," \
    "kit threads $(median "${kits[@]}") %), x42 R128 $(median "${peers[@]}") % ($(range "${peers[@]}")); ratio" \
    "$(median "${ratios[@]:-0}") ($(range "${ratios[@]:-0}")); $seconds s, $rounds rounds (target: at most 1.5)"
done
