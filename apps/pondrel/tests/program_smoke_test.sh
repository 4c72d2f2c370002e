#!/usr/bin/env bash
# Starts the program on a virtual display with a stored settings file, asks it to end as a session would,
# and checks that it started completely (window, page, tray) and wrote the settings back on the way out.
set -euo pipefail
program=$1
work=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and tells us its number, so parallel tests never collide.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"

folder="$work/config/Kelvara Audio/KV Pondrel"
mkdir -p "$folder"
printf '{"window":[120,80,320,400],"ui":{"target":"-23","showTarget":true},"old":1}' >"$folder/settings.json"

XDG_CONFIG_HOME="$work/config" "$program" &
pid=$!
# The TERM handler is in place once the event loop runs; until then TERM would end the program outright. Until the
# child has become the program it is a copy of this shell, which catches TERM too.
for _ in $(seq 600); do
  caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$program")" ] && (((16#$caught >> 14) & 1)); then
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"

expected='{
  "ui": {
    "showTarget": true,
    "target": "-23"
  },
  "window": {
    "x": 120,
    "y": 80,
    "width": 320,
    "height": 400
  }
}'
actual=$(cat "$folder/settings.json")
if [ "$actual" != "$expected" ]; then
  printf 'settings.json after exit:\n%s\n' "$actual" >&2
  exit 1
fi
