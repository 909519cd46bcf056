#!/usr/bin/env bash
# The MIDI reset on a virtual X display, bare or (with "openbox" as the
# second argument) under a window manager. A new preferences file enables
# pitch bend, channel pressure, modulation and sustain and sends nothing on
# a Stop while stopped. On the Reset Messages page of Options >
# Preferences... the last row switches that on: Stop (Enter) while the song
# is stopped then sends the enabled messages on all 16 channels of every
# port to the MIDI file device. A click on the first row switches pitch bend
# off: the next Stop sends the others only, and so does a Stop after the
# program was started again (the preferences kept). Exits 77 (skipped) when Xvfb,
# xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

shots=kestrom-reset
source "$(dirname "$0")/sequencer-session.sh"

# How many messages of a kind (the status nibble, then the data bytes as a
# regular expression) the log holds.
count() { grep -cE " $1[0-9A-F] $2\$" "$work/midi.txt" 2>/dev/null || true; }
# The ports that got pitch bend resets.
ports() { grep -E ' E[0-9A-F] 00 40$' "$work/midi.txt" | awk '{print $2}' | sort -u | wc -l; }
at_least() { (($(count "$1" "$2") >= $3)); }

# Stop while stopped; waits until the last enabled message (sustain off)
# has gone out N times in all.
stop_and_wait() {
  xkey "$frame" Return
  wait_until 15 at_least B "40 00" "$1" || fail "Stop sent $(count B '40 00') sustain resets, expected $1"
}

start
# A new preferences file sends nothing on a Stop while stopped (checked at
# the end: every message counted there came from a later Stop).
xkey "$frame" Return

# Options > Preferences..., the Reset Messages tab. Its check boxes are
# the first column of 12-pixel squares below the tabs; the first is pitch
# bend.
open_preferences_tab 4 "Reset Messages"
first_column() { boxes | awk 'NR == 1 { x = $1 } $1 - x < 3' | sort -n -k2,2; }
nine_boxes() { [[ $(first_column 2>/dev/null | wc -l) -eq 9 ]]; }
wait_until 10 nine_boxes || fail "the Reset Messages page shows $(first_column | wc -l) check boxes, expected 9"
screenshot "reset-page"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/reset-page.png" "$KEEP_SHOTS/kestrom-reset-$mode-page.png"
shown() { first_column | awk '{printf "%s ", $3}'; }
expected="1 1 1 1 0 0 0 0 0"
[[ "$(shown)" == "$expected " ]] || fail "the boxes show $(shown), expected $expected"
# Box N (from 1) clicked; waits until it shows STATE.
box_click() {
  local bx by
  read -r bx by _ <<<"$(first_column | sed -n "$1p")"
  xdo "$frame" mousemove $((wx + bx + 4)) $((wy + by + 4)) click 1
  box_is() { [[ "$(first_column 2>/dev/null | sed -n "$1p" | awk '{print $3}')" == "$2" ]]; }
  wait_until 10 box_is "$1" "$2" || fail "a click on row $1 did not make its box $2: $(shown)"
}
to_frame() { focus_frame || fail "a click on the frame left the keyboard elsewhere"; }
# "Send with Stop while stopped" on: a Stop sends the four enabled messages.
box_click 9 1
to_frame
stop_and_wait 16
# Each message goes to every port before the next: once sustain has gone
# out, every port has had its pitch bend resets.
n=$(ports)
((n >= 1)) || fail "no pitch bend reset in the log"
wait_until 15 at_least B "40 00" $((16 * n)) || fail "$(count B '40 00') sustain resets, expected $((16 * n))"
for kind in "E 00 40" "D 00" "B 01 00" "B 40 00"; do
  set -- $kind
  (($(count "$1" "${*:2}") == 16 * n)) || fail "$(count "$1" "${*:2}") messages $kind after the Stop, expected $((16 * n))"
done
(($(count B "79 00") == 0 && $(count B "7B 00") == 0)) || fail "messages that are not enabled were sent"
# Pitch bend off: the next Stop sends the other three only.
xdo "$frame" mousemove $((wx + (left + right) / 2)) $((wy + row)) click 1
wait_until 10 nine_boxes || fail "the Reset Messages page is not shown again"
box_click 1 0
to_frame
stop_and_wait $((2 * 16 * n))
(($(count E "00 40") == 16 * n)) || fail "pitch bend was reset again after it was switched off"
quit

# Kept: the next start sends what the page left on.
start
stop_and_wait $((3 * 16 * n))
(($(count E "00 40") == 16 * n && $(count D "00") == 3 * 16 * n)) ||
  fail "after a new start: $(count E '00 40') pitch bend and $(count D 00) pressure resets"
quit
echo "($mode) Stop while stopped sent the reset messages to $n ports once the page asked; pitch bend switched off there, kept after a new start"
