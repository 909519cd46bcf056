#!/usr/bin/env bash
# The memory survey under a virtual X display, bare or with openbox (second
# argument "openbox"), reached by the key the user's shortcut set gives its
# command (it has no menu entry): Ctrl+F12 must show it drawn, with the
# program's memory and the open files filled in. "Write Log File" ticked
# and OK: Space in the project view must write its line to the crash log.
# Ticked off again and Cancel: the choice stays on, and Space logs again;
# ticked off and OK: Space logs nothing more.
# Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox) is
# missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing

# A copy of its own: the profile and the crash log beside it are this test's.
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
profile="$HOST_CONFIG_HOME/VirtualStore$work/bin/trelvo.ini"
mkdir -p "$(dirname "$profile")"
# Ctrl+F12 (virtual key, no invert, control; F12 is 7b) for command 80cf.
printf '[Accelerators]\r\nAccelNumbers=1\r\nAcc000=b 7b 80cf\r\n' >"$profile"
shot() { command -v import >/dev/null 2>&1 && import -window root "$work/$1.png" 2>/dev/null; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  keep
  kill "$editor" 2>/dev/null
  exit 1
}
# The number of Space lines in the crash log (wherever the host keeps it).
space_lines() {
  local log
  log=$(find "$work/bin" "$work/home" -name Crash.log 2>/dev/null | head -1)
  [[ -n "$log" ]] || { echo 0; return; }
  grep -c 'DoKeyDown: Space Key  Flags: ' "$log"
}
# Waits up to 10 s for N Space lines.
wait_space_lines() {
  for _ in $(seq 100); do [[ $(space_lines) -ge $1 ]] && return 0; sleep 0.1; done
  return 1
}
# Ctrl+F12 in the project window: the survey, drawn and filled.
survey() {
  xkey "$frame" ctrl+F12
  dialog=$(find_window "^Memory Survey$")
  [[ -n "$dialog" ]] || fail "Ctrl+F12 showed no memory survey ($1)"
  for _ in $(seq 50); do shows "$dialog" Static '[0-9.,]+ ?[KMG]?B(ytes)?' && break; sleep 0.1; done
  drawn "$dialog" "survey-$1" || fail "the survey is not drawn ($1)"
  shows "$dialog" Static 'Summe' || fail "the survey shows no sum ($1)"
  shows "$dialog" Static 'Open Files:' || fail "the survey shows no open files ($1)"
  shows "$dialog" Button 'Write Log File' || fail "the survey has no Write Log File box ($1)"
}
closed() {
  for _ in $(seq 50); do xdotool search --name "^Memory Survey$" >/dev/null 2>&1 || return 0; sleep 0.1; done
  return 1
}
# Space twice in the project window (playback started and stopped).
spaces() {
  xkey "$frame" space
  xkey "$frame" space
}

"$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"

survey first
shot survey
click_control "$dialog" 145 || fail "the survey has no Write Log File box to click"
click_control "$dialog" 1 || fail "the survey has no OK button"
closed || fail "OK left the survey open"
spaces
wait_space_lines 2 || fail "Space wrote no line to the crash log after the box was ticked ($(space_lines) lines)"

# Cancel keeps the choice.
survey cancel
click_control "$dialog" 145 || fail "the survey has no Write Log File box to click"
click_control "$dialog" 2 || fail "the survey has no Cancel button"
closed || fail "Cancel left the survey open"
spaces
wait_space_lines 4 || fail "after Cancel Space no longer logs ($(space_lines) lines)"

# Ticked off and OK: Space logs nothing more. The key that opens the survey
# again afterwards shows the writes have been handled.
survey off
click_control "$dialog" 145 || fail "the survey has no Write Log File box to click"
click_control "$dialog" 1 || fail "the survey has no OK button"
closed || fail "OK left the survey open"
spaces
survey after
xkey "$dialog" Escape
closed || fail "Escape left the survey open"
[[ $(space_lines) -eq 4 ]] || fail "Space still logs after the box was ticked off ($(space_lines) lines)"
keep
xkey "$frame" alt+F4
ends "$editor" || { keep; exit 1; }
echo "ok ($mode)"
