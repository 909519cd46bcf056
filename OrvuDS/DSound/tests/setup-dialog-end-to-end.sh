#!/usr/bin/env bash
# The driver's setup dialog on a virtual X display, bare or with openbox
# (second argument "openbox"): the program (first argument) opens it, a user
# looks and presses Escape. Screenshots are kept in $KEEP_SHOTS when set.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/../../../common/xsession/xsession.sh"
[[ "$wm" == openbox ]] && start_openbox
export HOST_AUDIO=null QUARNDS_WM="$wm" QUARNDS_SHOTS="$work"
"$program"
status=$?
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
exit $status
