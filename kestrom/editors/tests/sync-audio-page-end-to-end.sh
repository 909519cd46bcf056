#!/usr/bin/env bash
# The sync window's Audio page, under a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager: Options >
# Synchronisation, the "Audio" tab clicked; the page draws the deviation
# meter (its centre mark and marker at the centre: no drift while stopped).
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
source "$(dirname "$0")/sync-session.sh"
# The sync window's client starts at 102, 141 of the frame's X window; its
# "Audio" tab is at 110, 13 of it.
ox=102
oy=141
start
for _ in 1 2 3; do
  menu o h
  drawn_at 403 $((140 + 36 + 2 * 19 + 8)) 216 216 216 && break
done
drawn_at 403 $((140 + 36 + 2 * 19 + 8)) 216 216 216 || fail "Options > Synchronisation showed no sync window"
xdotool mousemove --window "$frame" $((ox + 110)) $((oy + 13)) click 1
# The meter: the centre mark above the bar (196 - 3), the marker on it.
drawn_at $((ox + 24 + 160)) $((oy + 193)) 0 0 0 || fail "the Audio page shows no deviation meter"
drawn_at $((ox + 24 + 160)) $((oy + 202)) 208 32 32 || fail "the meter's marker is not at the centre"
shot "audio-page-$mode"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/audio-page-$mode.png" "$KEEP_SHOTS"/
xkey "$frame" alt+F4
ends "$pid" || fail "the program did not quit"
echo "ok ($mode)"
