#!/usr/bin/env bash
# Every product's editor open at once in Ardour's GUI (Xvfb, openbox, Ardour's dummy engine at 48 kHz and 1024
# frames, software GL), one track per product: the frames each editor shows (distinct pixel contents, not Damage
# events) and the CPU the editors cost, in the phases a user goes through. Not part of the test command; the figures go to docs/performance.md.
# Usage: editor-frames.sh [folder of VST3 bundles] [X display number] [product whose editor stays closed]...
#   default: build/release/out/vst3 (a Release build, as run.sh makes it), display 72, every editor open.
# Phases: "opened" (30 s after the editors opened, the transport never started), "used" (after the main window
# and every editor took the focus, a key was pressed in each and the pointer came and went), "playing" (after a
# minute of playback), "stopped" (30 s after the transport stopped), "closed" (every editor window closed, which
# Ardour only hides). The editors' cost is the Ardour process's CPU (whole, its GUI thread, Mesa's threads, our
# threads; threads that end in a phase still count) and its thread count in a phase minus those of the same phase in
# a second run with no editor open. With PERF_DATA=<file> set, `perf record -g` also samples Ardour for 10 s with the
# editors open while playing. scripts/setup installs what it uses.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/ardour-gui.sh"
bundles="$(cd "${1:-$root/build/release/out/vst3}" && pwd)" || exit 1
display=":${2:-72}"
closed="${*:3}"
for tool in ardour ardour7-lua Xvfb openbox xdotool cc python3; do
  command -v "$tool" > /dev/null || { echo "editor-frames: $tool is missing"; exit 1; }
done
gui_host_perf_check editor-frames || exit 1

ardour_gui_setup editor-frames "$display" 5600x3400 || exit 1
for b in "$bundles"/*.vst3; do ln -s "$b" "$work/vst3/"; done

for b in "$work"/vst3/*.vst3; do
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q "$b" > /dev/null 2>&1 ||
    { echo "editor-frames: Ardour's scanner refused $b"; exit 1; }
done
DISPLAY= timeout 300 ardour7-lua "$here/editor_frames_session.lua" "$work/session" frames > "$work/build.log" 2>&1
grep -q "^KV SAVED" "$work/build.log" || { grep -v "^\[Info\]" "$work/build.log" | tail -20; echo "editor-frames: no session"; exit 1; }

# Ardour's settings: its dummy engine (a JACK server of its own clashed with another one on the machine), the main
# window below the editors.
ardour_settings "$config" "None (Dummy)" "" "Silence" 2300

# Each plug-in's window open at load (Ardour keeps the open plug-in windows in the session), tiled in two rows.
with_editors() {  # with_editors <visible 0 or 1> [track whose editor stays closed]...
  if [[ "$1" == 1 ]]; then ardour_plugin_windows "$work/session/frames.ardour" all "${@:2}"
  else ardour_plugin_windows "$work/session/frames.ardour" only; fi
}

editors=()
names=()
ardour_pid=""
start_ardour() {  # start_ardour <editor count to wait for>
  (ulimit -l unlimited 2> /dev/null; exec ardour -n -a "$work/session/frames.ardour") > "$work/ardour.log" 2>&1 &
  ardour_pid=$!
  pids+=($ardour_pid)
  editors=()
  for _ in $(seq 240); do
    sleep 0.5
    mapfile -t editors < <(xdotool search --name "\[VST3\]$" 2> /dev/null)
    [[ ${#editors[@]} -ge $1 ]] && xdotool search --name "^frames - Ardour" > /dev/null 2>&1 && break
  done
  [[ ${#editors[@]} -ge $1 ]] || { tail -20 "$work/ardour.log"; echo "editor-frames: ${#editors[@]} editors open"; exit 1; }
  names=()
  for w in "${editors[@]}"; do names+=("$(xdotool getwindowname "$w" | cut -d: -f1)"); done
}

stop_ardour() {
  kill "$ardour_pid" 2> /dev/null
  wait "$ardour_pid" 2> /dev/null
}

main_window() { xdotool search --name "^frames - Ardour" | head -1; }

measure() { measure_editors "$1" "$ardour_pid" 10; }

use_everything() {  # the main window and every editor take the focus; a key each; the pointer comes and goes
  xdotool windowactivate --sync "$(main_window)" 2> /dev/null
  xdotool key Down
  for w in "${editors[@]}"; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool windowactivate --sync "$w" 2> /dev/null
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.3
    xdotool key F8
    xdotool mousemove 5590 3390
    sleep 0.2
  done
  xdotool windowactivate --sync "$(main_window)" 2> /dev/null
  xdotool key Down
}

run() {  # run <label>: every phase once; prints the phases' lines prefixed with the label
  sleep 30
  echo "$1 $(measure opened)"
  use_everything
  sleep 5
  echo "$1 $(measure used)"
  xdotool windowactivate --sync "$(main_window)" 2> /dev/null
  xdotool key space
  sleep 50
  echo "$1 $(measure playing)"
  gui_host_perf_sample "$ardour_pid"
  xdotool windowactivate --sync "$(main_window)" 2> /dev/null
  xdotool key space
  sleep 30
  echo "$1 $(measure stopped)"
  # Closed as a user closes them (Ardour only hides a closed plug-in window).
  for w in "${editors[@]}"; do
    xdotool windowactivate --sync "$w" 2> /dev/null
    xdotool key --clearmodifiers alt+F4
  done
  sleep 5
  echo "$1 $(measure closed)"
}

with_editors 1 $closed
start_ardour $((11 - $(wc -w <<< "$closed")))
run editors | tee "$work/with.txt"
stop_ardour
with_editors 0
start_ardour 0
run none | tee "$work/without.txt"
stop_ardour

python3 "$here/editor_frames_table.py" "$work/with.txt" "$work/without.txt" Ardour 10
