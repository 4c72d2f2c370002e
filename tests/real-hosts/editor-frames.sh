#!/usr/bin/env bash
# Every product's editor open at once in Ardour's GUI (Xvfb, openbox, Ardour's dummy engine at 48 kHz and 1024
# frames, software GL), one track per product: frames each editor draws in 10 s and the CPU the editors cost, in
# the phases a user goes through. Not part of the test command; the figures go to docs/performance.md.
# Usage: editor-frames.sh [folder of VST3 bundles] [X display number] [product whose editor stays closed]...
#   default: build/release/out/vst3 (a Release build, as run.sh makes it), display 72, every editor open.
# Phases: "opened" (30 s after the editors opened, the transport never started), "used" (after the main window
# and every editor took the focus, a key was pressed in each and the pointer came and went), "playing" (after a
# minute of playback), "stopped" (30 s after the transport stopped), "closed" (every editor window closed, which
# Ardour only hides). The editors' cost is the Ardour process's CPU, and its main thread's, in a phase minus that of
# the same phase in a second run with no editor open. scripts/setup installs what it uses.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bundles="$(cd "${1:-$root/build/release/out/vst3}" && pwd)" || exit 1
display=":${2:-72}"
closed="${*:3}"
for tool in ardour ardour7-lua Xvfb openbox xdotool cc python3; do
  command -v "$tool" > /dev/null || { echo "editor-frames: $tool is missing"; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-editor-frames.XXXXXX")"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" VST3_PATH="$work/vst3"
config="$XDG_CONFIG_HOME/ardour7"
mkdir -p "$config/scripts" "$work/vst3"
cp "$here/kv_test_signal.lua" "$config/scripts/"
for b in "$bundles"/*.vst3; do ln -s "$b" "$work/vst3/"; done
cc -O1 -o "$work/count_frames" "$here/count_frames.c" -lX11 -lXdamage || exit 1

xdpyinfo -display "$display" > /dev/null 2>&1 && { echo "editor-frames: display $display is in use"; exit 1; }
Xvfb "$display" -screen 0 5600x3400x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)

for b in "$work"/vst3/*.vst3; do
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q "$b" > /dev/null 2>&1 ||
    { echo "editor-frames: Ardour's scanner refused $b"; exit 1; }
done
DISPLAY= timeout 300 ardour7-lua "$here/editor_frames_session.lua" "$work/session" frames > "$work/build.log" 2>&1
grep -q "^KV SAVED" "$work/build.log" || { grep -v "^\[Info\]" "$work/build.log" | tail -20; echo "editor-frames: no session"; exit 1; }

# Ardour's settings: seen before, its dummy engine at 48 kHz and 1024 frames started without asking (a JACK server
# of its own clashed with another one on the machine), no memory warning; the main window below the editors.
touch "$config/.a7"
cat > "$config/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1"><MIDIDevices/></State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
cat > "$config/instant.xml" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
  <Main x="0" y="2300" w="2500" h="1000" current-tab="editor"/>
</instant>
EOF

# Each plug-in's window open at load (Ardour keeps the open plug-in windows in the session), tiled in two rows.
with_editors() {  # with_editors <visible 0 or 1> [track whose editor stays closed]...
  python3 - "$work/session/frames.ardour" "$@" << 'EOF'
import sys, xml.etree.ElementTree as ET
path, visible, closed = sys.argv[1], sys.argv[2], sys.argv[3:]
tree = ET.parse(path)
session = tree.getroot()
extra = session.find("Extra") or ET.SubElement(session, "Extra")
ui = extra.find("UI")
if ui is not None:
    extra.remove(ui)
ui = ET.SubElement(extra, "UI")
x, y, row = 0, 0, 0
for route in session.iter("Route"):
    for p in route.iter("Processor"):
        if p.get("type") != "vst3":
            continue
        shown = "0" if route.get("name") in closed else visible
        ET.SubElement(ui, "Window", {"name": "P-%s-%s" % (route.get("id"), p.get("id")), "visible": shown,
                                     "x-off": str(x), "y-off": str(y), "custom-ui": "1"})
        x += 1640 if route.get("name") == "Duovex" else 1180
        if x > 4400:
            x, y = 0, y + 1140
tree.write(path, encoding="UTF-8", xml_declaration=True)
EOF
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

# CPU seconds (user + system) of every thread of the Ardour process so far, or of its main (GUI) thread only.
cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); t += $12 + $13 } END { printf "%.3f", t / hz }' \
    /proc/"$ardour_pid"/task/${1:-*}/stat 2> /dev/null
}

# One phase: frames per editor and the process's CPU over 10 s. Prints "<phase> <cpu %> <name>=<frames> ...".
measure() {
  local phase="$1" before after main_before main_after line counts
  before="$(cpu_seconds)"
  main_before="$(cpu_seconds "$ardour_pid")"
  if [[ ${#editors[@]} -gt 0 ]]; then counts="$("$work/count_frames" 10 "${editors[@]}")"; else sleep 10; fi
  after="$(cpu_seconds)"
  main_after="$(cpu_seconds "$ardour_pid")"
  line="$phase $(python3 -c "print('%.1f %.1f' % ((${after} - ${before}) * 10, (${main_after} - ${main_before}) * 10))")"
  local i=0
  if [[ -n "${counts:-}" ]]; then
    while read -r _ n; do line+=" ${names[i]}=$n"; i=$((i + 1)); done <<< "$counts"
  fi
  echo "$line"
}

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

python3 - "$work/with.txt" "$work/without.txt" << 'EOF'
import sys
rows = lambda p: {l.split()[1]: l.split() for l in open(p) if len(l.split()) > 2}
w, wo = rows(sys.argv[1]), rows(sys.argv[2])
print("\n| phase | editors' CPU, % of a core | on Ardour's main thread | frames in 10 s |")
print("|---|---|---|---|")
for phase in ("opened", "used", "playing", "stopped", "closed"):
    if phase in w and phase in wo:
        cost = float(w[phase][2]) - float(wo[phase][2])
        main = float(w[phase][3]) - float(wo[phase][3])
        print("| %s | %.1f (%s with, %s without) | %.1f (%s, %s) | %s |" % (phase, cost, w[phase][2], wo[phase][2], main,
              w[phase][3], wo[phase][3], " ".join(w[phase][4:])))
EOF
