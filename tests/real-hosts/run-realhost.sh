#!/usr/bin/env bash
# Our VST3 plug-ins in Ardour 7 headless (ardour7-lua on the dummy backend), editors never opened.
# Usage: run-realhost.sh <folder of our VST3 bundles> [sanitizer runtime to preload]
# Exits 77 (a skip) only when ardour7-lua is not installed.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bundles="$1"
runtime="${2:-}"

lua_host="$(command -v ardour7-lua || true)"
if [[ -z "$lua_host" ]]; then
  echo "ardour7-lua is not installed: skipped"
  exit 77
fi
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[[ -x "$scanner" ]] || { echo "FAIL: $scanner missing beside ardour7-lua"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-realhost.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# A home of its own: Ardour's settings, plug-in cache and scan log, and our products' settings folders.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CACHE_HOME" "$work/vst3"
cp "$here/kv_test_signal.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
for b in Zendrel Levora Chronalt KVDuovex Glimra; do
  [[ -d "$bundles/$b.vst3" ]] || { echo "FAIL: $bundles/$b.vst3 not built"; exit 1; }
  ln -s "$bundles/$b.vst3" "$work/vst3/$b.vst3"
done
export VST3_PATH="$work/vst3"
unset DISPLAY  # no editor is opened, and none may find a display

if [[ -n "$runtime" ]]; then
  # Our sanitized plug-ins need the runtime in the host, which is not ours: leaks are the host's. The constructors
  # of libgpg-error and libp11-kit call glibc's gettext and locale functions before the runtime has started, and
  # the runtime's start inside such a call leaves glibc's lock broken (Ardour and its scanner then hang). Named
  # before the runtime, they are initialised after it.
  early=""
  for lib in libgpg-error.so.0 libp11-kit.so.0; do
    path="$(ldconfig -p | awk -v l="$lib" '$1 == l {print $NF; exit}')"
    early+="${path:+$path }"
  done
  export LD_PRELOAD="$early$runtime"
  export ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0:abort_on_error=0:halt_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

for b in "$work"/vst3/*.vst3; do
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -q "$b" > "$work/scan.log" 2>&1 ||
    { cat "$work/scan.log"; echo "FAIL: Ardour's scanner refused $b"; exit 1; }
done

run() {  # run <mode> <folder>: one ardour7-lua session; its output is kept as <mode>.log
  local mode="$1" rc
  # A session takes well under a minute; with the machine loaded twice over, the export session did not end within three.
  timeout 300 "$lua_host" "$here/realhost_session.lua" "$mode" "$work/$2" > "$work/$mode.log" 2>&1
  rc=$?
  if [[ $rc -ne 0 ]] || grep -q "^KV FAIL\|ERROR: AddressSanitizer\|runtime error:" "$work/$mode.log"; then
    grep -v "^\[Info\]\|MIDI buffer" "$work/$mode.log" | tail -80
    echo "FAIL: the $mode session (exit $rc)"
    exit 1
  fi
  grep "^KV " "$work/$mode.log"
}

run phase phase
run levora levora
# Learned corrections, staged gains and a trim written into the saved states, as a restored project brings them.
python3 "$here/check_session.py" edit "$work" || exit 1
run align phase
run export levora
python3 "$here/check_session.py" check "$work"
