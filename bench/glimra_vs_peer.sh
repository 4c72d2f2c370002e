#!/usr/bin/env bash
# KV Glimra against the analyser users pick instead, Debian's lsp-plugins-lv2 "Spectrum Analyzer x2", both at their
# default settings on buses fed with steady noise in Ardour 7 headless (dummy backend, 48 kHz, 512 frames, no editor):
# the CPU time of the whole host process (every thread) while the transport rolls, less that of the same session
# without an analyser, per instance and as a share of one core. The three sessions run in turn, round after round,
# and the ratio is taken per round. Prints one line per round, then the medians with their spread (lowest to highest).
# With GLIMRA_BEFORE=<another folder holding Glimra.vst3>, that build takes its turn in every round too, for a
# before and after in one sitting.
# Usage: bench/glimra_vs_peer.sh <folder holding Glimra.vst3> [buses (8)] [seconds (20)] [rounds (3)]
# Installs lsp-plugins-lv2 from Debian when it is missing (needs root); the test command never does.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bundles="${1:?usage: glimra_vs_peer.sh <folder holding Glimra.vst3> [buses] [seconds] [rounds]}"
buses="${2:-8}" seconds="${3:-20}" rounds="${4:-3}"

lua_host="$(command -v ardour7-lua)" || { echo "ardour7-lua is not installed"; exit 1; }
[[ -d "$bundles/Glimra.vst3" ]] || { echo "$bundles/Glimra.vst3 not built"; exit 1; }
before="${GLIMRA_BEFORE:-}"
[[ -z "$before" || -d "$before/Glimra.vst3" ]] || { echo "$before/Glimra.vst3 not found"; exit 1; }
if ! dpkg -s lsp-plugins-lv2 > /dev/null 2>&1; then
  apt-get install -y --no-install-recommends lsp-plugins-lv2 > /dev/null
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-glimra-peer.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CACHE_HOME" "$work/vst3"
cp "$here/../tests/real-hosts/kv_test_signal.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
ours_bundle="$(cd "$bundles" && pwd)/Glimra.vst3"
before_bundle="${before:+$(cd "$before" && pwd)/Glimra.vst3}"
use_bundle() { ln -sfn "$1" "$work/vst3/Glimra.vst3"; }  # the same path for the host's scan cache
use_bundle "$ours_bundle"
export VST3_PATH="$work/vst3"
unset DISPLAY
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$work/vst3/Glimra.vst3" > /dev/null 2>&1 ||
  { echo "Ardour's scanner refused Glimra.vst3"; exit 1; }

ticks="$(getconf CLK_TCK)"
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }  # utime + stime after the name
wait_line() {  # wait_line <log> <text> <pid>
  until grep -q "^$2" "$1"; do
    kill -0 "$3" 2> /dev/null || { cat "$1"; echo "the session ended early"; exit 1; }
    sleep 0.1
  done
}
# measure <mode>: CPU seconds of the host per second of rolling, all threads.
measure() {
  local log="$work/$1.log" pid before after
  rm -rf "$work/session-$1"
  : > "$log"
  "$lua_host" "$here/glimra_peer_session.lua" "$1" "$work/session-$1" "$buses" "$seconds" > "$log" 2>&1 &
  pid=$!
  wait_line "$log" "KV ROLLING" "$pid"
  before="$(cpu_ticks "$pid")"
  wait_line "$log" "KV DONE" "$pid"
  after="$(cpu_ticks "$pid")"
  wait "$pid" || true
  grep -q "^KV FAIL" "$log" && { cat "$log"; exit 1; }
  awk -v a="$after" -v b="$before" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.4f", (a - b) / t / s }'
}
per_instance() { awk -v n="$1" -v x="$2" -v k="$buses" 'BEGIN { printf "%.3f", (x - n) / k * 100 }'; }
ratio() { awk -v g="$1" -v p="$2" 'BEGIN { print (p > 0 ? sprintf("%.2f", g / p) : "-") }'; }

ours=() peers=() ratios=() befores=() before_ratios=()
for round in $(seq "$rounds"); do
  none="$(measure none)"
  glimra="$(measure glimra)"
  if [[ -n "$before" ]]; then
    use_bundle "$before_bundle"
    old="$(measure glimra)"
    use_bundle "$ours_bundle"
  fi
  peer="$(measure peer)"
  g="$(per_instance "$none" "$glimra")" p="$(per_instance "$none" "$peer")"
  r="$(ratio "$g" "$p")"
  line="round $round: host alone $(awk -v n="$none" 'BEGIN { printf "%.1f", n * 100 }') % of a core; per instance"
  line+=" Glimra $g %, Spectrum Analyzer x2 $p %, ratio $r"
  if [[ -n "$before" ]]; then
    o="$(per_instance "$none" "$old")"
    ro="$(ratio "$o" "$p")"
    line+="; before: Glimra $o %, ratio $ro"
    befores+=("$o")
    [[ "$ro" == "-" ]] || before_ratios+=("$ro")
  fi
  echo "$line"
  ours+=("$g") peers+=("$p")
  [[ "$r" == "-" ]] || ratios+=("$r")  # the peer below the host's own noise in this round
done
# summary <values...>: the median and the spread, "m (lo to hi)".
summary() {
  [[ $# -gt 0 ]] || { echo "-"; return; }
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { printf "%s (%s to %s)", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }'
}
echo "per instance, median (spread): Glimra $(summary "${ours[@]}") % of a core," \
     "Spectrum Analyzer x2 $(summary "${peers[@]}") %, ratio $(summary "${ratios[@]}")" \
     "($buses buses, $seconds s, $rounds rounds)"
if [[ -n "$before" ]]; then
  echo "before, median (spread): Glimra $(summary "${befores[@]}") % of a core, ratio $(summary "${before_ratios[@]}")"
fi
