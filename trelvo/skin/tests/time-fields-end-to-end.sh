#!/usr/bin/env bash
# The time fields of a wave project's window in the "Skinned" arrangement
# skin, on a virtual X display, bare or (second argument "openbox") under a
# window manager, driven by X events only. Before, the fields are plain
# edits: the skin's time field picture shows nowhere. Options >
# General/Directories... and its "Project" skin list choose "Skinned"; OK
# takes it: the window's three fields then show the picture (compared pixel
# by pixel outside their texts), the first one its label "Pos" at the left
# and its value "0" at the right end of the value's well; the empty length
# and end fields (the range is a cursor) show the bare picture. A click on
# the first field makes it a plain edit to type into; a position typed and
# taken with Return moves the cursor: the field shows the picture again
# with the longer value, the ruler's cursor mark has moved right, and Play
# plays from there (the played WAV starts with the file's samples at that
# position). Screenshots go to $SHOTS when set.
# Exits 77 (skipped) when Xvfb, xdotool, sox, numpy or ImageMagick (or
# openbox) is missing.
source "$(dirname "$0")/skinned-editor-session.sh"
watch_drawing
picture="$built/bitmaps/Skinned/arr_time_edit.bmp"
[[ -s "$picture" ]] || { echo "FAIL: the Skinned skin has no time field picture"; exit 1; }
# The value's well starts this far into the field (the skin's text rectangle).
well=22
copy_editor
# Two seconds of silence, then a tone: where playback starts shows in the WAV.
sox -n -b 16 -r 44100 -c 2 "$work/silence.wav" trim 0 2 || exit 1
sox -n -b 16 -r 44100 -c 2 "$work/tone.wav" synth 2 sine 440 gain -6 || exit 1
sox "$work/silence.wav" "$work/tone.wav" "$work/in.wav" || exit 1
export HOST_AUDIO_OUT="$work/out.wav"
keep() { [[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && for f in "$work"/*.png; do cp "$f" "$SHOTS/time-fields-$mode-$(basename "$f")"; done; true; }
fail() {
  echo "FAIL ($mode): $*"
  screenshot failed
  keep
  cat "$work/log.txt"
  kill "$editor" 2>/dev/null
  exit 1
}
start_editor "$work/in.wav"
# The fields as the screen shows them now (time_fields.py): x y share label value right.
fields() { screenshot "$1" && /usr/bin/python3 "$tests/time_fields.py" "$work/$1.png" "$picture" "$well" >"$work/$1.txt"; }
fields plain && fail "the default skin shows the Skinned skin's time field picture: $(cat "$work/plain.txt")"

# Options > General/Directories...: the skin lists on the folder page.
main=$(find_window "^Quarn Trelvo")
window_origin "$main" || fail "the main window has no place on the screen"
xdo "$main" mousemove $((wx + 366)) $((wy + 9)) click 1
xdo "$main" mousemove $((wx + 380)) $((wy + 20 + 3 + 8)) click 1
paths=$(find_window "^Paths$")
[[ -n "$paths" ]] || fail "Options > General/Directories... showed no dialog"
click_control "$paths" 1170 || fail "the folder page has no Project skin list"
screenshot list
xkey "$paths" Down
xkey "$paths" Return
xkey "$paths" Return
wait_gone "$paths" || fail "OK left the folder page open"
skinned() { fields skinned && [[ $(wc -l <"$work/skinned.txt") -ge 3 ]]; }
wait_until 10 skinned || fail "after choosing Skinned the screen shows $(wc -l <"$work/skinned.txt") time field pictures"
read -r x y share label value right < <(sort -n "$work/skinned.txt" | head -1)
# The picture where no text is; "Pos" in the label's columns, "0" at the
# well's right end.
awk '$3 < 0.98 {exit 1}' "$work/skinned.txt" || fail "a field differs from the picture: $(cat "$work/skinned.txt")"
(( label >= 20 )) || fail "the position field shows no label ($label light pixels)"
(( value >= 8 && value < 40 && right >= 66 )) || fail "the position field's value is not at the well's right end ($value pixels, right $right)"
awk 'NR > 1 && ($4 != 0 || $5 != 0) {exit 1}' <(sort -n "$work/skinned.txt") ||
  fail "the empty fields show a text: $(cat "$work/skinned.txt")"
first_width=$((right))

# The ruler's cursor mark: the middle column of its dark blue pixels in the
# ruler's rows above the fields.
cursor_x() { convert "$work/$1.png" -crop "600x12+0+$((y - 16))" +repage txt:- |
  awk -F'[,: ]+' 'toupper($0) ~ /#0000C0/ {s += $1; n++} END {if (n) printf "%d\n", s / n}'; }
cursor_before=$(cursor_x skinned)
[[ -n "$cursor_before" ]] || fail "the ruler shows no cursor mark"

# A click makes the field a plain edit.
xdo "$frame" mousemove $((x + 36)) $((y + 8)) click 1
editing() { fields editing; ! grep -q "^$x $y " "$work/editing.txt"; }
wait_until 10 editing || fail "the clicked field still shows the picture"
xtype "$frame" "88200"
xkey "$frame" Return
moved() { fields moved && grep -q "^$x $y " "$work/moved.txt"; }
wait_until 10 moved || fail "after Return the field does not show the picture again"
read -r _ _ share label value right < <(grep "^$x $y " "$work/moved.txt")
(( value > 30 && right >= 66 )) || fail "the field's new value is not shown at the right end ($value pixels, right $right)"
# The whole file is in view: half its length is half the display's width.
cursor_after=$(cursor_x moved)
[[ -n "$cursor_after" ]] && (( cursor_after - cursor_before > 200 )) ||
  fail "the cursor mark moved from ${cursor_before} to ${cursor_after:-nowhere}"
# Play (the toolbar's green triangle) plays from the new position: the
# tone from its first samples, none of the silence before it.
xdo "$main" mousemove $((wx + 516)) $((wy + 36)) click 1
wait_played "$work/out.wav" || fail "Play wrote no WAV"
/usr/bin/python3 - "$work/out.wav" <<'PY' || fail "the playback did not start at the typed position"
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())
first = frames[:2205, 0].astype(float)
print("played %d frames, the first 50 ms at RMS %.0f" % (len(frames), np.sqrt((first ** 2).mean()) if len(first) else 0))
sys.exit(0 if len(first) == 2205 and np.sqrt((first ** 2).mean()) > 3000 and len(frames) < 44100 * 2.5 else 1)
PY
keep
kill "$editor"
echo "($mode) the Skinned time fields show their picture, label and value; typed into, the position moved from column $cursor_before to $cursor_after and playback started there"
