#!/usr/bin/env bash
# The program on a virtual display as a user meets it:
# - a FIFO named .wav and a long file whose name is not UTF-8 are dropped together: the FIFO is refused at
#   once and the long file is opened by its exact bytes;
# - closing the window during that measurement ends the process within a second (EXIT_LIMIT_MS, longer in
#   sanitizer builds), with the settings written;
# - a settings.json nested far too deep starts with the defaults and is left as it was.
set -euo pipefail
export LC_ALL=C
program=$1
dropper=$2
limit=${EXIT_LIMIT_MS:-1000}
work=$(mktemp -d)
xvfb=
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_CONFIG_HOME="$work/config"
folder="$work/config/Kelvara Audio/KV Pondrel"
mkdir -p "$folder" "$work/media"

# Starts the program and waits until its TERM handler is in place (the event loop runs); until the child has become
# the program it is a copy of this shell, which catches TERM too.
start() {
  "$program" &
  pid=$!
  for _ in $(seq 600); do
    caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$program")" ] && (((16#$caught >> 14) & 1)); then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the program did not start" >&2
  exit 1
}

# True once the program holds the file open.
holds() {
  find "/proc/$pid/fd" -maxdepth 1 -printf '%l\n' 2>/dev/null | grep -qxF -- "$1"
}

# --- drop and close ---
mkfifo "$work/media/pipe.wav"
# Three hours of 16-bit stereo silence in a sparse file: long enough to be still measuring at the close.
long="$work/media/Caf$(printf '\351') lang.wav"
bytes=2073600000
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
{
  printf 'RIFF'; le32 $((bytes + 36)); printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x02\x00'; le32 48000; le32 192000; printf '\x04\x00\x10\x00'
  printf 'data'; le32 "$bytes"
} >"$long"
truncate -s $((bytes + 44)) "$long"

printf '{"ui":{"target":"-23"},"window":[100,60,300,390]}' >"$folder/settings.json"
start
# The window may not be shown, or the page not listening, when the first drop arrives: drop again until
# the file is open.
opened=
for attempt in 1 2 3 4 5; do
  "$dropper" "KV Pondrel" drop "$work/media/pipe.wav" "$long" || true
  for _ in $(seq 50); do
    if holds "$long"; then opened=1; break 2; fi
    sleep 0.1
  done
done
if [ -z "$opened" ]; then
  echo "the long file was never opened (FIFO blocking the batch, or the name changed on its way)" >&2
  exit 1
fi

asked=$("$dropper" "KV Pondrel" close)
status=0
wait "$pid" || status=$?
pid=
elapsed=$(($(date +%s%3N) - asked))
if [ "$status" -ne 0 ] || [ "$elapsed" -gt "$limit" ]; then
  echo "close during a measurement: exit status $status after $elapsed ms" >&2
  exit 1
fi
grep -q '"target": "-23"' "$folder/settings.json" || { echo "settings not written at the close" >&2; exit 1; }

# --- settings nested far too deep ---
{ printf '{"ui":'; head -c 204800 /dev/zero | tr '\0' '['; } >"$work/deep.json"
cp "$work/deep.json" "$folder/settings.json"
start
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
if [ "$status" -ne 0 ]; then
  echo "deeply nested settings: exit status $status" >&2
  exit 1
fi
cmp -s "$work/deep.json" "$folder/settings.json" || { echo "deeply nested settings.json was rewritten" >&2; exit 1; }
