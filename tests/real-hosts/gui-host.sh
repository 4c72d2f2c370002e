# Sourced by the scripts that measure editors in a host's GUI (ardour-gui.sh and what sources it,
# qtractor-editor-frames.sh).
gui_host_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The threads of our products: "KV<Product>..." and the engines' "<Product>...".
kv_thread_prefixes=(KV Stiltor Orbestin Ferrowin Zendrel Brakkor Levora Glimra Versamo Duovex Chronalt Quillmark)

# gui_host_setup <script name> <X display> <screen size>: sets work (a folder removed at exit, after every process in
# pids has been ended, last started first), HOME and the XDG folders in it, $work/count_frames (the frame counter)
# and DISPLAY, and starts Xvfb on that display (its process id in xvfb_pid) with openbox.
gui_host_setup() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/kv-$1.XXXXXX")"
  pids=()
  trap gui_host_cleanup EXIT
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  export XDG_DATA_HOME="$work/home/.local/share"
  mkdir -p "$XDG_CONFIG_HOME"
  cc -O1 -o "$work/count_frames" "$gui_host_here/count_frames.c" -lX11 -lXext -lXdamage || return 1
  xdpyinfo -display "$2" > /dev/null 2>&1 && { echo "$1: display $2 is in use"; return 1; }
  Xvfb "$2" -screen 0 "$3"x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  pids+=($xvfb_pid)
  export DISPLAY="$2"
  for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
  openbox > "$work/openbox.log" 2>&1 &
  pids+=($!)
}

# gui_host_jack <script name>: starts a JACK dummy server of our own name at 48 kHz and 1024 frames (so that it meets
# no other on the machine) and waits until it serves.
gui_host_jack() {
  export JACK_DEFAULT_SERVER="kv-$1-$$" JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -d dummy -r 48000 -p 1024 > "$work/jackd.log" 2>&1 &
  pids+=($!)
  timeout 20 jack_wait -w > /dev/null 2>&1 || { tail -5 "$work/jackd.log"; echo "$1: no JACK server"; return 1; }
}

# A process that has not ended 10 s after being asked (a host asking whether to save) is killed.
gui_host_cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2> /dev/null || continue
    for _ in $(seq 100); do kill -0 "${pids[i]}" 2> /dev/null || break; sleep 0.1; done
    kill -KILL "${pids[i]}" 2> /dev/null
  done
  wait 2> /dev/null
  rm -rf "$work"
}

# With PERF_DATA=<file> set, a script also samples the host with `perf record -g` once, while every editor plays.
# gui_host_perf_check <script name>: perf is there when it will be wanted (before any work is done).
gui_host_perf_check() {
  [[ -z "${PERF_DATA:-}" ]] || command -v perf > /dev/null || { echo "$1: perf is missing"; return 1; }
}
# gui_host_perf_sample <host pid>: 10 s of the host's call graphs into $PERF_DATA, when it is set and editors are open.
gui_host_perf_sample() {
  [[ -n "${PERF_DATA:-}" && ${#editors[@]} -gt 0 ]] || return 0
  perf record -g -p "$1" -o "$PERF_DATA" -- sleep 10 > /dev/null 2>&1
}

# measure_editors <phase> <host pid> <seconds>: each editor's frames (distinct pixel contents, and the polls that
# found Damage) and the host's CPU by thread kind (thread_cpu.py) over that span, for the windows in the array
# editors, named as in the array names. Prints "<phase> gui=.. mesa=.. product=.. counted=.. whole=.. threads=..
# ... <name>=<distinct>/<damage polls> ...".
measure_editors() {
  local line counter=""
  if [[ ${#editors[@]} -gt 0 ]]; then
    "$work/count_frames" "$3" "${editors[@]}" > "$work/counts.txt" &
    counter=$!
  fi
  line="$1 $(python3 "$gui_host_here/thread_cpu.py" "$2" "$3" "${kv_thread_prefixes[@]}")"
  if [[ -n "$counter" ]]; then
    wait "$counter"
    local i=0
    while read -r _ n d; do line+=" ${names[i]}=$n/$d"; i=$((i + 1)); done < "$work/counts.txt"
  fi
  echo "$line"
}
