#!/usr/bin/env bash
# KV Duovex at rest (nothing loaded, no filter, no editor) against the loudness meter users pick instead, x42's EBU
# R128 meter from Debian's x42-plugins (LV2, a black box): one instance of each per bus on buses fed with the dummy
# backend's white noise in Ardour 7 headless while the transport rolls (bench/bus_instances_session.lua; Duovex first
# on every other bus, the meter first on the others, since the first insert pays for the bus's cold buffers). What
# counts is the CPU time of the whole host process, every thread, those that ended among them (utime + stime of
# /proc/<pid>/stat), over a window with only one of the two active, less that of a window with neither, per instance;
# Duovex's idle thread runs while it is deactivated too, so its time in the host-alone windows is added to Duovex's.
# Ardour's thread set-up swings from one start to the next by more than a meter costs, so the windows that are
# compared share one process: each round is six windows, A-B-B-A between two of the host alone (none, Duovex, meter,
# meter, Duovex, none), several rounds per start after one window to settle, and a few starts. Prints every round,
# then per bus count the medians with their range. Not part of the test command; the figures go to
# docs/performance.md.
# Usage: bench/duovex_vs_meter.sh [folder holding KVDuovex.vst3] [seconds per window (5)] [rounds per start (3)]
#        [starts (2)] [bus counts ("8 32")]
# Without a folder it builds the VST3 in build/bench (Release). Installs x42-plugins when it is missing (as root).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
bundles="${1:-}" seconds="${2:-5}" rounds="${3:-3}" starts="${4:-2}" counts="${5:-8 32}"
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
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$work/vst3"
ln -s "$bundle" "$work/vst3/KVDuovex.vst3"
export VST3_PATH="$work/vst3"
unset DISPLAY
scan() {
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$work/vst3/KVDuovex.vst3" > /dev/null 2>&1 ||
    { echo "Ardour's scanner refused KVDuovex.vst3"; exit 1; }
}
scan

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s..%s", lo, hi }'; }
schedule="0$(for ((r = 0; r < rounds; r++)); do printf '012210a'; done)"

for buses in $counts; do
  ours=() peers=() ratios=() kits=() alone=() runs=() idles=() peerRuns=() runRatios=()
  for start in $(seq "$starts"); do
    log="$work/start-$buses-$start.log"
    # Now and then Ardour finds no plug-in in a fresh session although its scanner took it: scanned anew, up to
    # three tries.
    for attempt in 1 2 3; do
      rm -rf "$work/session"
      "$lua_host" "$here/bus_instances_session.lua" "$work/session" "$buses" "$seconds" "$schedule" \
        "KV Duovex:VST3" "$peer:LV2" > "$log" 2>&1 || true
      grep -q "^KV DONE" "$log" && ! grep -q "^KV FAIL" "$log" && break
      if [[ $attempt -lt 3 ]] && grep -q "^KV FAIL plug-in not found" "$log"; then
        scan
        sleep 2
        continue
      fi
      cat "$log"
      echo "the session failed"
      exit 1
    done
    # Per round: host alone, Duovex and the meter per instance (% of a core), the ratio, Duovex's idle threads; then
    # from the window with both active Ardour's mean time of one run of an instance (µs), Duovex's idle threads per
    # instance as µs per run, and that ratio.
    while read -r n d p r k du di pu rr; do
      printf '%d buses, start %d: host alone %.1f %% of a core; per instance Duovex %.3f %% (kit threads %.3f %%),' \
        "$buses" "$start" "$n" "$d" "$k"
      echo " x42 R128 $p %; ratio $r; one run in the host: Duovex $du µs + idle $di µs, x42 R128 $pu µs; ratio $rr"
      alone+=("$n") ours+=("$d") peers+=("$p") kits+=("$k") runs+=("$du") idles+=("$di") peerRuns+=("$pu")
      runRatios+=("$rr")
      [[ "$r" == "-" ]] || ratios+=("$r")  # the meter below the host's own noise in this round
    done < <(awk -v b="$buses" -v runs=$((48000 / 512)) '
      $1 != "KV" { next }
      $2 == "WINDOW" && !settled { settled = 1; next }
      $2 == "WINDOW" && $3 != "a" { w[++n] = $4 / $5; k[n] = $6 / $5; next }
      $2 == "WINDOW" { idle = $6 / $5 / b * 1e6 / runs; next }
      $2 == "STATS" && $3 == "a" { us[$4] = $5 }
      $2 == "STATS" && $3 == "a" && $4 == 2 {
        none = (w[1] + w[6]) / 2; kit = (k[1] + k[6]) / 2
        d = ((w[2] + w[5]) / 2 - none + kit) / b * 100; p = ((w[3] + w[4]) / 2 - none) / b * 100
        printf "%.1f %.3f %.3f %s %.3f %.2f %.2f %.2f %.2f\n", none * 100, d, p, (p > 0 ? sprintf("%.2f", d / p) : "-"),
          kit / b * 100, us[1], idle, us[2], (us[1] + idle) / us[2]
        n = 0
      }' "$log")
  done
# A round's ratio divides by a meter's few ticks: the ratio of the medians is the figure, the rounds' its spread.
  d="$(median "${ours[@]}")" p="$(median "${peers[@]}")"
  echo "$buses buses: median per instance Duovex $d % of a core ($(range "${ours[@]}"); kit threads" \
    "$(median "${kits[@]}") %), x42 R128 $p % ($(range "${peers[@]}")); ratio of the medians" \
    "$(awk -v d="$d" -v p="$p" 'BEGIN { printf (p > 0 ? "%.2f" : "-"), d / p }'), of the rounds" \
    "$(median "${ratios[@]:-0}") ($(range "${ratios[@]:-0}")); host alone $(median "${alone[@]}") %;" \
    "$starts starts of $rounds rounds, windows of $seconds s"
  du="$(median "${runs[@]}")" di="$(median "${idles[@]}")" pu="$(median "${peerRuns[@]}")"
  echo "$buses buses: one run in the host, medians: Duovex $du µs ($(range "${runs[@]}")) + idle threads $di µs," \
    "x42 R128 $pu µs ($(range "${peerRuns[@]}")); ratio of the medians" \
    "$(awk -v d="$du" -v i="$di" -v p="$pu" 'BEGIN { printf "%.2f", (d + i) / p }'), of the rounds" \
    "$(median "${runRatios[@]}") ($(range "${runRatios[@]}")) (target: at most 1.5)"
done
