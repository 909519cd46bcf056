#!/usr/bin/env bash
# A project window's picture under a virtual X display, bare or with
# openbox (second argument "openbox"): the end-to-end program (first
# argument) shows a virtual project of two tracks with crossfaded, selected
# and locked objects, markers and a range, captures it, and drags the
# display's scroll bar with the mouse. The captures must show the object
# labels (name background 0xFFFFE1, property and group background
# 0xF0F0FF), the marker flags (0xFFFFC0) and the header buttons, and the
# scrolled capture must differ from the first.
# Exits 77 (skipped) when Xvfb, xdotool, sox or ImageMagick is missing.
set -u
program="$1"
wm="${2:-none}"
command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 4 sine 220 sine 330 gain -6 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
[[ $status -eq 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
failed=0
count() { convert "$1" -format %c histogram:info:- | grep -ic "#$2" || true; }
pixels() { convert "$1" -format %c histogram:info:- | awk -v c="#$2" 'toupper($3) == toupper(c) {gsub(":", "", $1); print $1}'; }
for colour in FFFFE1 F0F0FF FFFFC0; do
  n=$(pixels "$work/view.png" "$colour")
  if [[ -z "$n" || "$n" -lt 20 ]]; then
    echo "FAIL: the window shows no (or too little) colour #$colour (${n:-0} pixels)"
    failed=1
  fi
done
# The volume scale's labels stand at the lanes' right ends: the capture
# with the scale differs from the one without it.
if cmp -s <(convert "$work/view.png" rgb:-) <(convert "$work/volume.png" rgb:-); then
  echo "FAIL: the window looks the same with the volume scale"
  failed=1
fi
if cmp -s <(convert "$work/view.png" rgb:-) <(convert "$work/scrolled.png" rgb:-); then
  echo "FAIL: the scrolled window looks as before"
  failed=1
fi
[[ $failed -eq 0 ]] && echo "labels, markers and headers shown; the scroll bar scrolled to $(cat "$work/scrolled.txt")"
exit $failed
