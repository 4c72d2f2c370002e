#!/usr/bin/env bash
# Every product's CLAP editor open at once in Qtractor while it plays (Xvfb, openbox, software GL, a JACK dummy
# server at 48 kHz and 1024 frames), one audio track per product with a clip of noise whose level rises and falls:
# the frames each editor shows (distinct pixel contents, not Damage events) and the CPU the editors cost. Not part
# of the test command; the figures go to docs/performance.md.
# Usage: qtractor-editor-frames.sh [folder of CLAP files] [X display number]
#   default: build/release/out/clap (a Release build, as run.sh makes it), display 74.
# One Qtractor process: first with no editor open, then with every editor open (a double click on each track's
# plug-in entry, as a user opens them: Qtractor keeps no editor's open state in its session), each time "stopped"
# (the transport never started, or stopped) and "playing" (5 s after the transport started), 15 s each. The
# editors' cost is a phase's CPU (the whole process, its GUI thread, Mesa's threads, our threads; threads that end
# in a phase still count) and thread count with the editors open minus those of the same phase before they opened.
# With PERF_DATA=<file> set, `perf record -g` also samples Qtractor for 10 s with every editor open while playing.
# On a machine without ALSA's sequencer (no /dev/snd/seq, as in a container) Qtractor gets no_alsa_seq.c's stand-in,
# without which it starts no session. scripts/setup installs what it uses.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/gui-host.sh"
plugins="$(cd "${1:-$root/build/release/out/clap}" && pwd)" || exit 1
display=":${2:-74}"
seconds=15
for tool in qtractor jackd jack_wait jack_showtime Xvfb openbox xdotool ffmpeg cc python3; do
  command -v "$tool" > /dev/null || { echo "qtractor-editor-frames: $tool is missing"; exit 1; }
done
gui_host_perf_check qtractor-editor-frames || exit 1
shopt -s nullglob
clap_files=("$plugins"/*.clap)
[[ ${#clap_files[@]} -gt 0 ]] || { echo "qtractor-editor-frames: no CLAP file in $plugins"; exit 1; }

screen_width=6400
screen_height=4000
gui_host_setup qtractor-editor-frames "$display" "${screen_width}x$screen_height" || exit 1

preload=()
if [[ ! -e /dev/snd/seq ]]; then
  cc -O1 -shared -fPIC -o "$work/no_alsa_seq.so" "$here/no_alsa_seq.c" || exit 1
  preload=(env LD_PRELOAD="$work/no_alsa_seq.so")
fi

gui_host_jack qtractor-editor-frames || exit 1

# Qtractor's settings: our CLAP folder only.
mkdir -p "$XDG_CONFIG_HOME/rncbc.org"
printf '[Plugins]\nClapPaths=%s\n' "$plugins" > "$XDG_CONFIG_HOME/rncbc.org/Qtractor.conf"

# The session as Qtractor 0.9.31 saves one: per track its clip and its plug-in (the file and its index in it); the
# loop over the clip keeps it playing. Track names are the products' ("KV Ferrowin.clap" and "KVBrakkor.clap" give
# Ferrowin and Brakkor).
mkdir -p "$work/session"
mapfile -t tracks < <(python3 - "$work/session" "${clap_files[@]}" << 'EOF'
import math, os, random, struct, sys, wave
from xml.sax.saxutils import escape
folder, files = sys.argv[1], sys.argv[2:]
rate, length = 48000, 48000 * 30
# Noise whose level swings between -32 and -6 dBFS twice a second: every meter, scope and curve keeps moving.
random.seed(58)
frames = bytearray()
for i in range(length):
    level = 10 ** ((-19 - 13 * math.cos(2 * math.pi * 2 * i / rate)) / 20)
    frames += struct.pack("<hh", int(32767 * level * random.uniform(-1, 1)), int(32767 * level * random.uniform(-1, 1)))
with wave.open(os.path.join(folder, "noise.wav"), "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(bytes(frames))
tracks, names = [], []
for path in files:
    name = os.path.basename(path)[:-len(".clap")]
    name = name[2:].lstrip() if name.startswith("KV") else name
    names.append(name)
    tracks.append(f""" <track type="audio" name="{escape(name)}">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>0</mute><solo>0</solo><record>0</record><monitor>0</monitor><gain>1</gain><panning>0</panning></state>
   <view><height>96</height><background-color>#000080</background-color><foreground-color>#ffff00</foreground-color></view>
   <clips>
    <clip name="noise">
     <properties><name>noise</name><start>0</start><offset>0</offset><length>{length}</length><gain>1</gain><panning>0</panning></properties>
     <audio-clip><filename>noise.wav</filename></audio-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="CLAP"><filename>{escape(path)}</filename><index>0</index><activated>1</activated></plugin>
   </plugins>
  </track>""")
with open(os.path.join(folder, "frames.qtr"), "w") as f:
    f.write(f"""<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="frames">
 <properties><directory>{escape(folder)}</directory><description></description><sample-rate>{rate}</sample-rate><tempo>120</tempo></properties>
 <state><loop-start>0</loop-start><loop-end>{length}</loop-end><punch-in>0</punch-in><punch-out>0</punch-out></state>
 <tracks>
 {chr(10).join(tracks)}
 </tracks>
</session>
""")
print("\n".join(names))
EOF
)
[[ ${#tracks[@]} -eq ${#clap_files[@]} ]] || exit 1

fail() { tail -20 "$work/qtractor.log"; echo "qtractor-editor-frames: $1"; exit 1; }
(ulimit -l unlimited 2> /dev/null; exec "${preload[@]}" qtractor "$work/session/frames.qtr") > "$work/qtractor.log" 2>&1 &
qtractor_pid=$!
pids+=($qtractor_pid)
main=""
for _ in $(seq 120); do
  sleep 0.5
  main="$(xdotool search --name "frames.qtr" 2> /dev/null | head -1)"
  [[ -n "$main" ]] && break
done
[[ -n "$main" ]] || fail "no main window"
sleep 3
xdotool search --name "^Error" > /dev/null 2>&1 && fail "Qtractor reported an error"
# The main window below the editors' rows, tall enough for every track.
xdotool windowsize --sync "$main" 2000 $((300 + 96 * ${#tracks[@]})) windowmove --sync "$main" 0 2600
sleep 2

# JACK's transport state now: jack_showtime prints it at once and forever after (it outlives the pipe's reader).
transport_state() { timeout -k 0.5 0.5 stdbuf -oL jack_showtime 2> /dev/null | grep -m1 -o "state: [A-Za-z]*" | cut -d' ' -f2; }

transport() {  # transport <Rolling|Stopped>: the space key in the main window (Qtractor moves JACK's transport)
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$main" 2> /dev/null
    xdotool key space
    for _ in $(seq 10); do
      [[ "$(transport_state)" == "$1" ]] && return
    done
  done
  fail "the transport is not $1"
}

editors=()
names=()
run() {  # run <label>: both phases once; prints their lines prefixed with the label
  sleep 10
  echo "$1 $(measure_editors stopped "$qtractor_pid" "$seconds")"
  transport Rolling
  sleep 5
  echo "$1 $(measure_editors playing "$qtractor_pid" "$seconds")"
  gui_host_perf_sample "$qtractor_pid"
  transport Stopped
}

run none | tee "$work/without.txt"

# Each track's plug-in entry in the track list, found by its green activation LED (a bluish green; the bus icon
# beside it is pure green) in the main window's left part.
eval "$(xdotool getwindowgeometry --shell "$main")"
mapfile -t entries < <(ffmpeg -loglevel error -f x11grab -video_size 400x"$HEIGHT" -i "$display+$X,$Y" -frames:v 1 \
  -f rawvideo -pix_fmt rgb24 - | python3 -c "
import sys
data, width, left, top = sys.stdin.buffer.read(), 400, $X, $Y
rows = {}
for i in range(0, len(data) - 2, 3):
    r, g, b = data[i], data[i + 1], data[i + 2]
    if g > 190 and 40 < b < 130 and r < b:
        p = i // 3
        rows.setdefault(p // width, []).append(p % width)
spots, last = [], -100
for y in sorted(rows):
    if y - last > 20:
        spots.append([])
    spots[-1].append((min(rows[y]), y))
    last = y
for s in spots:
    print(left + min(x for x, _ in s) + 30, top + sum(y for _, y in s) // len(s))
")
[[ ${#entries[@]} -eq ${#tracks[@]} ]] || fail "${#entries[@]} plug-in entries found for ${#tracks[@]} tracks"

# Opened one by one, each moved at once to its place in rows from the top left, away from the main window and from
# the entries still to click.
x=0
y=0
row=0
for entry in "${entries[@]}"; do
  read -r ex ey <<< "$entry"
  before="$(xdotool search --name " - " 2> /dev/null | sort)"
  xdotool mousemove "$ex" "$ey" click --repeat 2 --delay 80 1
  window=""
  for _ in $(seq 60); do
    sleep 0.5
    window="$(comm -13 <(echo "$before") <(xdotool search --name " - " 2> /dev/null | sort) | head -1)"
    [[ -n "$window" ]] && break
  done
  [[ -n "$window" ]] || fail "no editor opened at $entry"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  if ((x + WIDTH > screen_width)); then
    x=0
    y=$((y + row + 40))
    row=0
  fi
  ((y + HEIGHT < 2560)) || fail "no room for the editor $(xdotool getwindowname "$window")"
  xdotool windowmove --sync "$window" "$x" "$y"
  x=$((x + WIDTH + 20))
  ((HEIGHT > row)) && row=$HEIGHT
  editors+=("$window")
  name="$(xdotool getwindowname "$window")"
  name="${name%% — Qtractor}"
  names+=("${name##* - }")
done

run editors | tee "$work/with.txt"

python3 "$here/editor_frames_table.py" "$work/with.txt" "$work/without.txt" Qtractor "$seconds"
