# Sourced by the scripts that measure editors in Ardour 7's GUI (editor-frames.sh, bench/editor_vs_peer.sh).
ardour_gui_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

source "$ardour_gui_here/gui-host.sh"

# ardour_gui_setup <script name> <X display> <screen size>: gui_host_setup (gui-host.sh), then VST3_PATH ($work/vst3,
# empty) and config (Ardour's settings folder, with the test signal script).
ardour_gui_setup() {
  gui_host_setup "$@" || return 1
  export VST3_PATH="$work/vst3"
  config="$XDG_CONFIG_HOME/ardour7"
  mkdir -p "$config/scripts" "$work/vst3"
  cp "$ardour_gui_here/kv_test_signal.lua" "$config/scripts/"
}

# ardour_settings <config folder> <engine backend> <driver> <device> <main window y>: Ardour's settings for a run
# without questions: seen before, the engine of that backend at 48 kHz and 1024 frames started without asking (and
# the dummy backend offered), no memory warning, the main window 2500 x 1000 at that height.
ardour_settings() {
  touch "$1/.a7"
  cat > "$1/config" << EOF2
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="$2" driver="$3" device="$4" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1"><MIDIDevices/></State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF2
  cat > "$1/instant.xml" << EOF2
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
  <Main x="0" y="$5" w="2500" h="1000" current-tab="editor"/>
</instant>
EOF2
}

# ardour_plugin_windows <session file> <all|only> [track name]...: the plug-in windows (VST3 and LV2) the session
# lists, which Ardour opens at load: "all" every one but those of the named tracks, "only" those of the named tracks
# alone (none when no track is named); tiled from the top left in rows, each its track's place wide.
ardour_plugin_windows() {
  python3 - "$@" << 'EOF2'
import sys, xml.etree.ElementTree as ET
path, mode, named = sys.argv[1], sys.argv[2], sys.argv[3:]
tree = ET.parse(path)
session = tree.getroot()
extra = session.find("Extra") or ET.SubElement(session, "Extra")
ui = extra.find("UI")
if ui is not None:
    extra.remove(ui)
ui = ET.SubElement(extra, "UI")
x, y = 0, 0
for route in session.iter("Route"):
    for p in route.iter("Processor"):
        if p.get("type") not in ("vst3", "lv2"):
            continue
        shown = (route.get("name") in named) == (mode == "only")
        ET.SubElement(ui, "Window", {"name": "P-%s-%s" % (route.get("id"), p.get("id")), "visible": "1" if shown else "0",
                                     "x-off": str(x), "y-off": str(y), "custom-ui": "1"})
        x += 1640 if route.get("name") == "Duovex" else 1180
        if x > 4400:
            x, y = 0, y + 1140
tree.write(path, encoding="UTF-8", xml_declaration=True)
EOF2
}

# ardour_cpu_seconds <pid> [thread id]: CPU seconds (user + system) of the whole process so far (/proc/<pid>/stat,
# where the kernel keeps what its ended threads used), or of one of its threads.
ardour_cpu_seconds() {
  local stat="/proc/$1/stat"
  [[ -z "${2:-}" ]] || stat="/proc/$1/task/$2/stat"
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); t += $12 + $13 } END { printf "%.3f", t / hz }' "$stat" 2> /dev/null
}
