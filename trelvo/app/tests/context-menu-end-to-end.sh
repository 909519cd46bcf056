#!/usr/bin/env bash
# The project view's context menu under a virtual X display, bare or with
# openbox (second argument "openbox"): the end-to-end program (first
# argument) right-clicks an object of a virtual project, picks Lock from
# its menu by the keys and types a cursor position into a time edit
# window; before, the mouse rests on the object and its tip must show. The capture taken while the menu is open must differ from the
# one after it closed where the menu stood, and the field must show the
# typed position (samples, grouped by thousands).
# Exits 77 (skipped) when Xvfb, xdotool, sox or ImageMagick is missing.
set -u
program="$1"
wm="${2:-none}"
command -v import >/dev/null 2>&1 && command -v compare >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 4 sine 220 sine 330 gain -6 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$work"/*.txt "$KEEP_SHOTS"/ 2>/dev/null
[[ $status -eq 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
grep -q 'Changes the position of the object' "$work/tip.txt" || { echo "FAIL: the tip read '$(cat "$work/tip.txt")'"; exit 1; }
# The tip's pale yellow box is on the screen.
tip=$(convert "$work/tip.png" -format %c histogram:info:- | awk 'toupper($3) == "#FFFFE1" {gsub(":", "", $1); print $1}')
[[ -n "$tip" && "$tip" -gt 200 ]] || { echo "FAIL: no tip box on the screen (${tip:-0} pixels)"; exit 1; }
grep -q '^St\. .*66\.150' "$work/display.txt" || { echo "FAIL: the time display shows '$(cat "$work/display.txt")'"; exit 1; }
# Its light grey digits are on the screen (none before it opened).
digits=$(convert "$work/timedisplay.png" -format %c histogram:info:- | awk 'toupper($3) == "#D2D2D2" {gsub(":", "", $1); print $1}')
[[ -n "$digits" && "$digits" -gt 50 ]] || { echo "FAIL: the time display's digits are not on the screen (${digits:-0} pixels)"; exit 1; }
for shot in menu submenu typed tip timedisplay; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no capture $shot.png"; exit 1; }
done
# The menu is drawn on the screen: the captures with and without it differ.
changed=$(compare -metric AE "$work/menu.png" "$work/typed.png" null: 2>&1 | cut -d' ' -f1)
if [[ -z "$changed" || "${changed%.*}" -lt 2000 ]]; then
  echo "FAIL: the open menu changed only ${changed:-0} pixels of the screen"
  exit 1
fi
grep -q '^66.150$' "$work/field.txt" || { echo "FAIL: the field shows '$(cat "$work/field.txt")'"; exit 1; }
echo "ok"
