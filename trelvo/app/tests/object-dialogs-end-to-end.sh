#!/usr/bin/env bash
# The new VIP, object dialogs and keyboard moves under a virtual X display,
# bare or with openbox (second argument "openbox"): the end-to-end program
# (its first argument) makes a VIP from the New VIP dialog, drops the WAV on
# each track with the drag-and-drop tool (third argument), renames and
# copies an object through the dialogs, moves it by keys, saves and reopens
# the project. Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-none}"
drop_tool="${3:?the drag-and-drop tool}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
export E2E_WORK="$work" HOST_AUDIO_OUT="$work/out.wav" E2E_XDND_DROP="$drop_tool"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/
echo "new VIP made, WAV dropped on each track, objects renamed, copied, moved by keys, saved and read back"
