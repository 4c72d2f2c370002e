#!/usr/bin/env bash
# One product's open editor against the peer analyser's window (LSP Spectrum Analyzer x2 from Debian's
# lsp-plugins-lv2, which this script installs when it is missing) in one Ardour 7 GUI process: an Xvfb of its own
# with openbox and Mesa's software GL, a JACK dummy server at 48 kHz and 1024 frames, one track with the product and
# one with the peer, both fed steady noise, the transport rolling throughout.
# Inside that one process the windows are shown and hidden as a user does (a double click on the plug-in in the
# mixer strip, the window manager's close, which Ardour takes as hide) in rounds of A B B A (A the product's editor,
# B the peer's window), with a rest phase, no window shown, before and after each. Every phase measures for 10 s,
# 3 s after the window changed:
#   - CPU per thread from /proc (tests/real-hosts/thread_cpu.py, which keeps threads that end in a phase): Ardour's
#     GUI thread, Mesa's rasteriser threads (llvmpipe-N) and the product's threads (KV<Product>..., <Product>...),
#     their sum "counted", and the whole process;
#   - the X server's CPU (Xvfb, our own: it draws what a plug-in draws through X11 rather than in the process);
#   - the window's frames as distinct pixel contents (tests/real-hosts/count_frames.c), and its Damage polls.
# A window's cost is a phase's counted CPU minus the mean of the rest phases on either side of it. Each round gives
# a ratio product / peer ((A1 + A2) / (B1 + B2)); the summary prints each figure's median and its spread over the
# rounds, and the load average.
# Usage: editor_vs_peer.sh <product> [folder of VST3 bundles] [X display number] [rounds]
#   product as its track is named in tests/real-hosts/editor_frames_session.lua (Glimra, Levora, ...);
#   default: build/release/out/vst3 (a Release build, as run.sh makes it), display 73, 3 rounds.
# With PERF_DATA=<file> set, `perf record -g` also samples Ardour for 10 s with the product's editor shown, after
# the rounds.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
realhosts="$root/tests/real-hosts"
source "$realhosts/ardour-gui.sh"
product="${1:-}"
[[ -n "$product" ]] || { echo "usage: editor_vs_peer.sh <product> [folder of VST3 bundles] [X display] [rounds]"; exit 2; }
bundles="$(cd "${2:-$root/build/release/out/vst3}" && pwd)" || exit 1
display=":${3:-73}"
rounds="${4:-3}"
seconds=10
bundle=""
for name in "$product" "KV $product" "KV$product"; do
  [[ -d "$bundles/$name.vst3" ]] && bundle="$bundles/$name.vst3"
done
[[ -n "$bundle" ]] || { echo "editor-vs-peer: no VST3 bundle of $product in $bundles"; exit 1; }

if ! grep -qs "spectrum_analyzer_x2" /usr/lib/lv2/lsp-plugins.lv2/manifest.ttl; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y --no-install-recommends lsp-plugins-lv2 > /dev/null ||
    { echo "editor-vs-peer: cannot install lsp-plugins-lv2"; exit 1; }
fi
for tool in ardour ardour7-lua Xvfb openbox xdotool jackd jack_wait cc python3; do
  command -v "$tool" > /dev/null || { echo "editor-vs-peer: $tool is missing"; exit 1; }
done
[[ -z "${PERF_DATA:-}" ]] || command -v perf > /dev/null || { echo "editor-vs-peer: perf is missing"; exit 1; }

ardour_gui_setup editor-vs-peer "$display" 2600x2000 || exit 1
ln -s "$bundle" "$work/vst3/"

gui_host_jack editor-vs-peer || exit 1

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q "$work/vst3/$(basename "$bundle")" \
  > /dev/null 2>&1 || { echo "editor-vs-peer: Ardour's scanner refused $bundle"; exit 1; }
# Ardour's headless interpreter now and then does not find a plug-in its scanner has just listed: a second try does.
for _ in 1 2 3; do
  rm -rf "$work/session"
  DISPLAY= timeout 300 ardour7-lua "$realhosts/editor_frames_session.lua" "$work/session" peer peer "$product" \
    > "$work/build.log" 2>&1
  grep -q "^KV SAVED" "$work/build.log" && break
done
grep -q "^KV SAVED" "$work/build.log" || { grep -v "^\[Info\]" "$work/build.log" | tail -20; echo "editor-vs-peer: no session"; exit 1; }

# Ardour's settings: the JACK server above, the main window below the plug-in windows; no plug-in window at load.
ardour_settings "$config" JACK Dummy Dummy 900
ardour_plugin_windows "$work/session/peer.ardour" only

fail() { tail -20 "$work/ardour.log"; echo "editor-vs-peer: $1"; exit 1; }
(ulimit -l unlimited 2> /dev/null; exec ardour -n "$work/session/peer.ardour") > "$work/ardour.log" 2>&1 &
ardour_pid=$!
pids+=($ardour_pid)
main=""
for _ in $(seq 240); do
  sleep 0.5
  main="$(xdotool search --name "^peer - Ardour" 2> /dev/null | head -1)"
  [[ -n "$main" ]] && break
done
[[ -n "$main" ]] || fail "Ardour did not open"
sleep 5
xdotool windowactivate --sync "$main" 2> /dev/null
xdotool key alt+m  # the mixer, whose strips list the plug-ins
sleep 2

# Where the plug-in sits in its strip (the third entry, below the test signal and the fader), from the main window's
# top left.
entry_x=(558 678)
entry_y=228
track_of=(["0"]="$product" ["1"]=Peer)
declare -A window_of=()
park_pointer() { xdotool mousemove 2590 1990; }

show() {  # show <0 product | 1 peer>: double-click its entry in the mixer strip, wait for the window
  local track="${track_of[$1]}" w=""
  xdotool windowactivate --sync "$main" 2> /dev/null
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + entry_x[$1])) $((Y + entry_y)) click --repeat 2 --delay 80 1
  park_pointer
  for _ in $(seq 40); do
    sleep 0.25
    w="$(xdotool search --onlyvisible --name "^$track: " 2> /dev/null | head -1)"
    [[ -n "$w" ]] && break
  done
  [[ -n "$w" ]] || fail "the window of $track did not show"
  # The window manager places a window beside the last one; one reaching past the screen's edge cannot be read.
  xdotool windowmove "$w" 0 0 2> /dev/null && sleep 0.3
  window_of[$1]="$w"
}

hide() {  # hide <0 | 1>: closed through the window manager, which Ardour takes as hide
  local w="${window_of[$1]}"
  xdotool windowactivate --sync "$w" 2> /dev/null
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 40); do
    sleep 0.25
    xdotool search --onlyvisible --name "^${track_of[$1]}: " > /dev/null 2>&1 || return 0
  done
  fail "the window of ${track_of[$1]} did not hide"
}

# Each window once, so that no phase pays for a first build; the peer shows a notice at its first start in a home
# folder, closed here. The transport starts with the peer's window shown: its frames tell that it rolls.
show 0
sleep 2
hide 0
show 1
sleep 2
notice="$(xdotool search --name "^Update notification" 2> /dev/null | head -1)"
if [[ -n "$notice" ]]; then
  xdotool windowactivate --sync "$notice" 2> /dev/null
  xdotool key --clearmodifiers alt+F4
fi
for try in 1 2 3 4; do
  xdotool windowactivate --sync "$main" 2> /dev/null
  xdotool key space
  sleep 2
  [[ "$("$work/count_frames" 1 "${window_of[1]}" | awk '{ print $2 }')" -gt 0 ]] && break
  [[ $try -lt 4 ]] || fail "the transport does not roll"
done
hide 1

prefixes=("KV$product" "$product")
# One phase: shows the window (none for a rest), waits, measures, hides it. Appends
# "<round> <kind> gui=.. mesa=.. product=.. counted=.. whole=.. threads=.. ... frames=<distinct> damage=<polls>".
phase() {  # phase <round> <rest|product|peer>
  local which="" counts="" cpu counter="" x_before
  [[ "$2" == product ]] && which=0
  [[ "$2" == peer ]] && which=1
  [[ -z "$which" ]] || show "$which"
  sleep 3
  if [[ -n "$which" ]]; then
    "$work/count_frames" "$seconds" "${window_of[$which]}" > "$work/counts.txt" &
    counter=$!
  fi
  x_before="$(ardour_cpu_seconds "$xvfb_pid")"
  cpu="$(python3 "$realhosts/thread_cpu.py" "$ardour_pid" "$seconds" "${prefixes[@]}")" || fail "no CPU figures"
  cpu+=" xserver=$(python3 -c "print('%.2f' % (($(ardour_cpu_seconds "$xvfb_pid") - $x_before) * 100 / $seconds))")"
  [[ -z "$counter" ]] || wait "$counter"
  [[ -z "$which" ]] || counts="$(awk '{ printf "frames=%s damage=%s", $2, $3 }' "$work/counts.txt")"
  [[ -z "$which" ]] || hide "$which"
  echo "$1 $2 $cpu ${counts:-frames=0 damage=0}" | tee -a "$work/phases.txt"
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; r++)); do
  for kind in rest product rest peer rest peer rest product; do phase "$r" "$kind"; done
done
phase "$((rounds + 1))" rest
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

if [[ -n "${PERF_DATA:-}" ]]; then
  show 0
  sleep 3
  perf record -g -p "$ardour_pid" -o "$PERF_DATA" -- sleep "$seconds" > /dev/null 2>&1
  hide 0
fi

python3 "$here/editor_vs_peer_summary.py" "$work/phases.txt" "$product" "$seconds" "$load_before" "$load_after"
