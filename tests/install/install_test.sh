#!/usr/bin/env bash
# scripts/install and scripts/uninstall in a home of their own: a build folder's deliverables with the programs' real
# desktop entries and icons go in, the entries pass desktop-file-validate, and uninstall takes out exactly what
# install put in. The user's settings, projects and own files stay.
set -euo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A build folder's out/ as the build leaves it.
out="$work/build/out"
mkdir -p "$out/vst3/Glimra.vst3/Contents/x86_64-linux" "$out/clap" "$out/bin" "$out/lib/kelvara" \
         "$out/share/applications" "$out/share/icons/hicolor/scalable/apps" "$out/share/mime/packages"
echo so > "$out/vst3/Glimra.vst3/Contents/x86_64-linux/Glimra.so"
echo clap > "$out/clap/Glimra.clap"
for program in "KV Glimra" KVDuovex pondrel "KV Quillmark Reader" kvshot; do printf '#!/bin/sh\n' > "$out/bin/$program"; done
printf '#!/bin/sh\n' > "$out/lib/kelvara/kvshot-glimra"
cp "$repo"/apps/shell/desktop/*.desktop "$repo"/apps/pondrel/resources/*.desktop \
   "$repo"/apps/quillmark-reader/*.desktop "$out/share/applications/"
cp "$repo"/apps/shell/desktop/*.svg "$repo"/apps/pondrel/resources/*.svg "$repo"/apps/quillmark-reader/*.svg \
   "$out/share/icons/hicolor/scalable/apps/"
cp "$repo"/apps/quillmark-reader/*-mime.xml "$out/share/mime/packages/"

# What the user has before: settings, a project, plug-ins and programs of others.
keep=("$HOME/.config/Kelvara Audio/KV Glimra/settings.ini" "$HOME/.config/Kelvara Audio/KV Duovex/settings.txt"
      "$HOME/.local/share/duovex/settings.ini" "$HOME/Music/Song/Song.cpr" "$HOME/.vst3/Other.vst3/x.so"
      "$HOME/.local/bin/mytool" "$HOME/.local/share/applications/other.desktop")
for f in "${keep[@]}"; do mkdir -p "$(dirname "$f")"; echo mine > "$f"; done

"$repo/scripts/install" "$work/build" >/dev/null
"$repo/scripts/install" "$work/build" >/dev/null  # again, as a second ./run.sh does
for entry in kv-glimra kv-duovex kv-pondrel kv-quillmark-reader; do
  installed="$HOME/.local/share/applications/$entry.desktop"
  [ -f "$installed" ] || fail "$entry.desktop not installed"
  desktop-file-validate "$installed" || fail "$entry.desktop does not validate"
  grep -q "^Icon=$entry\$" "$installed" || fail "$entry.desktop names no icon $entry"
  [ -f "$HOME/.local/share/icons/hicolor/scalable/apps/$entry.svg" ] || fail "$entry.svg not installed"
  grep -q "^Exec=\"\\?$HOME/.local/bin/" "$installed" || fail "$entry.desktop does not start the installed program"
done
# Each entry starts a program that install put there.
for program in "KV Glimra" KVDuovex pondrel "KV Quillmark Reader"; do
  grep -qF "$HOME/.local/bin/$program" "$HOME"/.local/share/applications/kv-*.desktop || fail "no entry starts $program"
  [ -x "$HOME/.local/bin/$program" ] || fail "$program not installed"
done
[ "$(sort "$HOME/.local/share/kelvara-audio/installed" | uniq -d)" = "" ] || fail "the list holds a path twice"

# A list with lines no install wrote is not followed there.
printf '%s\n' "$HOME/.config/Kelvara Audio" "$HOME/.local/bin/../../Music" "/etc/hostname" \
  >> "$HOME/.local/share/kelvara-audio/installed"
"$repo/scripts/uninstall" >/dev/null 2>"$work/uninstall.err"
[ "$(grep -c skipped "$work/uninstall.err")" = 3 ] || fail "foreign lines not skipped: $(cat "$work/uninstall.err")"

left=$(cd "$HOME" && find . -type f | sort)
expected=$(cd "$HOME" && for f in "${keep[@]}"; do echo "./${f#"$HOME"/}"; done | sort)
# The desktop's caches, where its tools made them, are the desktop's own files.
left=$(grep -v -e '^./.local/share/mime/' -e '^./.local/share/applications/mimeinfo.cache$' \
       -e '^./.local/share/icons/hicolor/icon-theme.cache$' <<<"$left" || true)
[ "$left" = "$expected" ] || fail "after uninstall the home holds:
$left
expected:
$expected"
for f in "${keep[@]}"; do [ "$(cat "$f")" = mine ] || fail "$f changed"; done
"$repo/scripts/uninstall" | grep -q "nothing installed" || fail "a second uninstall is not a quiet no-op"
echo "install and uninstall keep to their own files"
