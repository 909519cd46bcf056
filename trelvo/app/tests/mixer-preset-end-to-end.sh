#!/usr/bin/env bash
# The mixer's preset button under a virtual X display, bare or with openbox
# (second argument "openbox"): the end-to-end program (its first argument)
# lists the mixer presets from the button, loads the second and opens the
# mixer setup dialog by a right click; the checks are the program's own.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
source "$(dirname "$0")/xvfb-display.sh"
# The generated default skin, beside the program as it runs here.
ln -s "$built/bitmaps" "$(dirname "$program")/bitmaps" || exit 1
[[ "$wm" == openbox ]] && start_openbox
export E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in preset-mixer preset-menu preset-loaded preset-setup; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
