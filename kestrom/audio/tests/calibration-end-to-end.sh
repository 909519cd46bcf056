#!/usr/bin/env bash
# The audio clock measured against the sequencer's clock, on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager. Preferences that choose the Null driver and leave the calibration
# on, with no rate measured yet: while the driver launches the progress window
# shows the measurement, closes by itself when it is done, and the
# preferences written at the end hold the measured rate of 44100 Hz (the Null
# driver keeps real time). A second start measures nothing again.
# Usage: calibration-end-to-end.sh KESTROM [bare|openbox]
# Exits 77 (skipped) when Xvfb or xdotool (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
source "$(dirname "$0")/driver-page.sh"
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_DEBUG=1
# A preferences block of the current version (so the upgrade does not switch
# the calibration off) that chose the Null ASIO driver.
null_driver_prefs current

# The progress window: the program's 300 x 100 window with its title.
progress_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Quarn Kestrom 7 DEMO$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 300' && xwininfo -id "$w" | grep -q 'Height: 100' &&
      { echo "$w"; return 0; }
  done
  return 1
}
"$program" >>"$work/log.txt" 2>&1 &
sequencer=$!
started=$(date +%s)
wait_until 20 progress_window >/dev/null || fail "no progress window showed the measurement"
screenshot "calibration-$mode"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/calibration-$mode.png" "$KEEP_SHOTS"/
# Thirty periods of a second each, then the window closes by itself.
wait_until 60 eval '! progress_window >/dev/null' || fail "the measurement did not end"
took=$(($(date +%s) - started))
echo "measured for about $took s"
((took >= 29)) || fail "the measurement ended after $took s, before its thirty periods"
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window after the measurement"
focus_frame || fail "the frame did not get the keyboard"
quit
prefs=$(find "$work/home" -name '*.PRF' | head -1)
python3 - "$prefs" <<'PY' || fail "the preferences do not hold the measured rate"
import sys
d = open(sys.argv[1], 'rb').read()
entry = int.from_bytes(d[390:392], 'little', signed=True)
print('calibration entry', entry, 'rate', entry + 49876)
assert entry != 0 and abs(entry + 49876 - 44100) <= 441, entry
PY

# Measured once: a second start uses the stored rate and shows no window.
start
progress_window >/dev/null && fail "a second start measured again"
quit
echo "ok ($mode)"
