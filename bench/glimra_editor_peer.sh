#!/usr/bin/env bash
# Glimra's open editor against the peer analyser's window (LSP Spectrum Analyzer x2 from Debian's lsp-plugins-lv2,
# which this script installs when it is missing) in the same host: Ardour 7's GUI on an Xvfb of its own with
# openbox and Mesa's software GL, a JACK dummy server at 48 kHz and 1024 frames, one track of steady noise into
# each plug-in, the transport rolling. Each round starts Ardour three times on the same session: no plug-in window
# open, Glimra's editor at its default layout open, the peer's window open. A window's cost is the Ardour process's
# CPU (every thread, Mesa's rasteriser threads included, from /proc) over 10 s minus the same with no window open;
# its memory the process's resident set minus the same, and the anonymous part of it (without the pages of the
# libraries it maps, such as the software renderer's compiler). Prints a line per phase and the ratio Glimra / peer.
# Usage: glimra_editor_peer.sh [folder of VST3 bundles] [X display number] [rounds]
#   default: build/release/out/vst3 (a Release build, as run.sh makes it), display 73, 2 rounds.
# With PERF_DATA=<file> set, `perf record -g` also samples Ardour for 10 s while Glimra's editor is open.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
realhosts="$root/tests/real-hosts"
source "$realhosts/ardour-gui.sh"
bundles="$(cd "${1:-$root/build/release/out/vst3}" && pwd)" || exit 1
display=":${2:-73}"
rounds="${3:-2}"
[[ -d "$bundles/Glimra.vst3" ]] || { echo "glimra-peer: no Glimra.vst3 in $bundles"; exit 1; }

peer_uri="http://lsp-plug.in/plugins/lv2/spectrum_analyzer_x2"
if ! grep -qs "spectrum_analyzer_x2" /usr/lib/lv2/lsp-plugins.lv2/manifest.ttl; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y --no-install-recommends lsp-plugins-lv2 > /dev/null ||
    { echo "glimra-peer: cannot install lsp-plugins-lv2"; exit 1; }
fi
for tool in ardour ardour7-lua Xvfb openbox xdotool jackd cc python3; do
  command -v "$tool" > /dev/null || { echo "glimra-peer: $tool is missing"; exit 1; }
done
[[ -z "${PERF_DATA:-}" ]] || command -v perf > /dev/null || { echo "glimra-peer: perf is missing"; exit 1; }

ardour_gui_setup glimra-peer "$display" 2600x2000 || exit 1
ln -s "$bundles/Glimra.vst3" "$work/vst3/"

# A JACK server of our own name, so that it meets no other on the machine.
export JACK_DEFAULT_SERVER="kv-glimra-peer-$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 1024 > "$work/jackd.log" 2>&1 &
pids+=($!)

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q "$work/vst3/Glimra.vst3" \
  > /dev/null 2>&1 || { echo "glimra-peer: Ardour's scanner refused Glimra.vst3"; exit 1; }
# Ardour's headless interpreter now and then does not find a plug-in its scanner has just listed: a second try does.
for _ in 1 2 3; do
  rm -rf "$work/session"
  DISPLAY= timeout 300 ardour7-lua "$realhosts/editor_frames_session.lua" "$work/session" peer peer > "$work/build.log" 2>&1
  grep -q "^KV SAVED" "$work/build.log" && break
done
grep -q "^KV SAVED" "$work/build.log" || { grep -v "^\[Info\]" "$work/build.log" | tail -20; echo "glimra-peer: no session"; exit 1; }

# Ardour's settings: the JACK server above, the main window below the plug-in's.
ardour_settings "$config" JACK Dummy Dummy 900

# Ardour reopens the plug-in windows the session lists as open: at most the one of the named track.
show_window() {  # show_window <track name or nothing>
  ardour_plugin_windows "$work/session/peer.ardour" only ${1:+"$1"}
}

ardour_pid=""
window=""
start_ardour() {  # start_ardour <track whose window opens, or nothing>
  show_window "${1:-}"
  (ulimit -l unlimited 2> /dev/null; exec ardour -n "$work/session/peer.ardour") > "$work/ardour.log" 2>&1 &
  ardour_pid=$!
  pids+=($ardour_pid)
  window=""
  for _ in $(seq 240); do
    sleep 0.5
    xdotool search --name "^peer - Ardour" > /dev/null 2>&1 || continue
    [[ -z "${1:-}" ]] && break
    window="$(xdotool search --name "^$1: " 2> /dev/null | head -1)"
    [[ -n "$window" ]] && break
  done
  xdotool search --name "^peer - Ardour" > /dev/null 2>&1 ||
    { tail -20 "$work/ardour.log"; echo "glimra-peer: Ardour did not open"; exit 1; }
  [[ -z "${1:-}" || -n "$window" ]] || { tail -20 "$work/ardour.log"; echo "glimra-peer: no window for $1"; exit 1; }
}

stop_ardour() {
  kill "$ardour_pid" 2> /dev/null
  wait "$ardour_pid" 2> /dev/null
}

cpu_seconds() { ardour_cpu_seconds "$ardour_pid"; }  # every thread of the Ardour process
# The resident set and its anonymous part (the heap and what the renderer allocates, without the libraries' pages).
rss_mb() { awk '/^(VmRSS|RssAnon):/ { printf "%.1f ", $2 / 1024 }' /proc/"$ardour_pid"/status; }

# One phase: Ardour with at most one plug-in window open, playing. Prints and keeps "<phase> <cpu %> <rss MB> <anonymous MB> <frames>".
phase() {  # phase <name> <track whose window opens, or nothing>
  local before after frames=0
  start_ardour "${2:-}"
  sleep 10
  xdotool windowactivate --sync "$(xdotool search --name "^peer - Ardour" | head -1)" 2> /dev/null
  xdotool key space
  sleep 15
  before="$(cpu_seconds)"
  if [[ -n "$window" ]]; then frames="$("$work/count_frames" 10 "$window" | awk '{ print $2 }')"; else sleep 10; fi
  after="$(cpu_seconds)"
  echo "$1 $(python3 -c "print('%.1f' % ((${after} - ${before}) * 10))") $(rss_mb)$frames" | tee -a "$work/phases.txt"
  if [[ "$1" == glimra && -n "${PERF_DATA:-}" ]]; then
    perf record -g -p "$ardour_pid" -o "$PERF_DATA" -- sleep 10 > /dev/null 2>&1
    PERF_DATA=""
  fi
  stop_ardour
}

for ((r = 1; r <= rounds; r++)); do
  phase none
  phase glimra Glimra
  phase peer Peer
done

python3 - "$work/phases.txt" << 'EOF'
import sys, statistics
rows = {}
for line in open(sys.argv[1]):
    name, cpu, rss, anon, frames = line.split()
    rows.setdefault(name, []).append((float(cpu), float(rss), int(frames), float(anon)))
med = lambda name, i: statistics.median(r[i] for r in rows[name])
none_cpu, none_rss, none_anon = med("none", 0), med("none", 1), med("none", 3)
print("\n| window | CPU, % of a core (Ardour with it / without) | frames in 10 s | CPU per frame, ms | memory beyond the host's, MB (anonymous) |")
print("|---|---|---|---|---|")
cost = {}
for name, label in (("glimra", "Glimra's editor, default layout"), ("peer", "LSP Spectrum Analyzer x2")):
    cpu, frames = med(name, 0), med(name, 2)
    cost[name] = cpu - none_cpu
    per_frame = cost[name] * 100 / frames if frames else float("nan")
    print("| %s | %.1f (%.1f / %.1f) | %d | %.1f | %.0f (%.0f) |" % (label, cost[name], cpu, none_cpu, frames, per_frame,
                                                                 med(name, 1) - none_rss, med(name, 3) - none_anon))
print("\nratio Glimra / peer: %.2f (target at most 3)" % (cost["glimra"] / cost["peer"] if cost["peer"] > 0 else float("nan")))
EOF
