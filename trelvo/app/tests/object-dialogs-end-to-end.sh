#!/usr/bin/env bash
# The new VIP, object dialogs and keyboard moves under a virtual X display,
# bare or with openbox (second argument "openbox"): the end-to-end program
# (its first argument) makes a VIP from the New VIP dialog, renames and
# copies an object through the dialogs, moves it by keys, saves and reopens
# the project. Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
export E2E_WORK="$work" HOST_AUDIO_OUT="$work/out.wav"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
echo "new VIP made, objects renamed, copied, moved by keys, saved and read back"
