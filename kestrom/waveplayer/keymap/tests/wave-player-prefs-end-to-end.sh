#!/usr/bin/env bash
# The wave player's box and device popup on the "Audio Driver" page, on a
# virtual X display, bare or (with "openbox" as the second argument) under a
# window manager, driven as a user drives them. First start: the "Wave
# Player" box (the last of the PC AV column) is checked and "WAV file
# output" chosen from the popup below it; the preferences file keeps both.
# Second start: the key map window (a double click on the new song's WAVE
# track) gives C5 a 2 s 440 Hz tone made by sox, and a press on its note
# name plays it into the WAV-file output with no device chosen in the
# window: the program took it from the preferences; the key's overview is
# written beside the tone and the wave display draws the whole tone from it;
# a drag of its range's start handle makes the key play the tone's last
# 1.42 s; the song is saved.
# Third start: File > Open of the saved song closes the new one (the wave
# player goes with it); the opened song's key plays on the same device.
# Fourth start: the page shows the box checked; it is unchecked, and the
# preferences keep that. Fifth start: a key plays nowhere.
# Usage: wave-player-prefs-end-to-end.sh KESTROM MODE. Exits 77 (skipped)
# when Xvfb, xdotool, sox, ImageMagick or numpy is missing.
set -u
shots=wave-player-prefs
source "$(dirname "$0")/keymap-session.sh"
library_beside_program
source "$(dirname "$0")/../../../audio/tests/driver-page.sh"
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_AUDIO_OUT="$work/out.wav"
tone 2

# The check boxes of the PC AV column, top to bottom: "x y filled" each.
left_boxes() {
  local x0
  x0=$(boxes | sort -n -k2,2 -k1,1 | head -1 | cut -d' ' -f1)
  boxes | awk -v x="$x0" '$1 < x + 3 && $1 > x - 3 {print $1, $2, $3}' | sort -n -k2,2
}
# The "Wave Player" box: the fifth of the PC AV column; sets bx, by and
# filled, and spacing (the row height, from the flags' boxes).
wave_box() {
  local rows y1 y3
  mapfile -t rows < <(left_boxes)
  ((${#rows[@]} >= 5)) || fail "the PC AV column shows ${#rows[@]} check boxes, expected 5 with Wave Player"
  read -r bx by filled <<<"${rows[4]}"
  y1=$(echo "${rows[1]}" | cut -d' ' -f2)
  y3=$(echo "${rows[3]}" | cut -d' ' -f2)
  spacing=$(((y3 - y1) / 2))
}
# The output holds the 440 Hz tone (1.5 % either side) above -20 dB for
# SECONDS (3 % either side); its peak and length are printed:
# check_tone FILE SECONDS.
check_tone() {
  "$python" - "$1" "$2" <<'PY' || fail "$1 does not hold the tone"
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels) / 32768.0
loud = np.flatnonzero(np.abs(data[:, 0]) > 0.05)
if len(loud) == 0:
    sys.exit('silent output')
body = data[loud[0] + rate // 5: loud[-1] - rate // 5, 0]
spectrum = np.abs(np.fft.rfft(body * np.hanning(len(body))))
freq = np.argmax(spectrum) * rate / len(body)
peak = np.sqrt(2) * np.sqrt(np.mean(body ** 2))
print(f'{sys.argv[1].rsplit("/", 1)[-1]}: {(loud[-1] - loud[0]) / rate:.2f} s at {freq:.1f} Hz, amplitude {peak:.4f}')
length = (loud[-1] - loud[0]) / rate
sys.exit(0 if abs(freq / 440 - 1) < 0.015 and peak > 0.1 and abs(length / float(sys.argv[2]) - 1) < 0.03
         else 'not the tone')
PY
}

# First start: the box checked, the WAV-file output chosen.
start
open_driver_page
wave_box
[[ "$filled" == 0 ]] || fail "the Wave Player box is checked on a first start"
shot page-before
xdo "$frame" mousemove $((wx + bx + 4)) $((wy + by + 4)) click 1
box_checked() { wave_box; [[ "$filled" == 1 ]]; }
wait_until 5 box_checked || fail "a click did not check the Wave Player box"
# The popup one row below the box: its items are the wave player's devices
# (the primary driver, then the WAV-file output).
xdo "$frame" mousemove $((wx + bx + 40)) $((wy + by + spacing + 4)) click 1
wait_until 5 menu_shown || fail "the wave player's device row opened no popup"
shot popup
xkey "$frame" Down Down Return
settle "$frame"
shot page-chosen
quit
prefs=$(find "$work/home" -name '*.PRF' | head -1)
[[ -n "$prefs" ]] || fail "no preferences file was written"
"$python" - "$prefs" <<'PY' || fail "the preferences file does not hold the wave player's settings"
import sys
d = open(sys.argv[1], 'rb').read()
print('wave player', hex(d[8742]), 'device', d[8743])
assert d[8742] & 1 == 1 and d[8743] == 1
PY

# Second start: a key of the new song plays on the device without the
# window's Device menu. The song is saved.
start
open_key_map
assign_c5
shot assigned
# The key's overview is kept beside the tone: the frames, then a point of
# two bytes per 256 frames, the highest about half the full scale (-6 dB).
wait_file "$work/tone.OVM" || fail "no overview was written beside the tone"
"$python" - "$work/tone.OVM" <<'PY' || fail "the tone's overview is not the tone's"
import sys
d = open(sys.argv[1], 'rb').read()
frames = int.from_bytes(d[0:4], 'little')
points = [int.from_bytes(d[i:i + 1], 'little', signed=True) for i in range(8, len(d))]
print('overview:', len(d), 'bytes,', frames, 'frames, highest', max(points[1::2]), 'lowest', min(points[0::2]))
assert frames == 88200 and len(d) == 8 + 2 * 345 and d[4:8] == bytes(4)
assert 60 <= max(points[1::2]) <= 64 and -65 <= min(points[0::2]) <= -61
PY
# The window's wave display (View > "  Wave Display" on, "  Parameters"
# off) draws the whole tone from it: one column per 256 frames (at most
# 1020 columns), 345 for the 88200 frames, in C5's row.
view_item() {
  click_at 100 68
  wait_until 5 menu_shown || fail "the View menu did not open"
  local keys=()
  for ((i = 0; i < $1; ++i)); do keys+=(Down); done
  xkey "$frame" "${keys[@]}" Return
  settle "$frame"
}
wave_span() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" $((wy + c5)) <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
f = data.split(maxsplit=4)
w = int(f[1])
y = int(sys.argv[2])
xs = set()
for dy in range(-6, 7):
    row = f[4][3 * w * (y + dy): 3 * w * (y + dy + 1)]
    xs |= {x for x in range(w) if row[3 * x: 3 * x + 3] == bytes((0x20, 0x40, 0x90))}
print(max(xs) - min(xs) + 1, min(xs)) if xs else print(0, 0)
PY
}
view_item 1
view_item 2
span_345() { local s; read -r s left <<<"$(wave_span)"; ((s >= 343 && s <= 347)); }
wait_until 5 span_345 || fail "the wave display spans $(wave_span) columns, expected 345"
shot wave-display
# The range's start handle dragged 100 columns right: the key plays from
# about 25600 frames (snapped back to a zero crossing), 1.42 s of the tone.
xdo "$frame" mousemove $((left + 3)) $((wy + c5)) mousedown 1
for dx in 20 40 60 80 100; do xdo "$frame" mousemove $((left + 3 + dx)) $((wy + c5)); done
# C5's wave display on the screen: "marked" while the button is held (a
# line in the wave's colour marks the column before the new start over the
# display's whole height; the tone alone fills about half of it), "dimmed"
# after the release (about half the waveform's pixels left of the range).
c5_wave() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" $((wy + c5)) "$left" "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
f = data.split(maxsplit=4)
w = int(f[1])
y, left = int(sys.argv[2]), int(sys.argv[3])
blue = bytes((0x20, 0x40, 0x90))
def blue_at(x, yy):
    return f[4][3 * (w * yy + x): 3 * (w * yy + x) + 3] == blue
if sys.argv[4] == 'marked':
    tall = max(sum(1 for yy in range(y - 6, y + 7) if blue_at(x, yy)) for x in range(left + 97, left + 101))
    sys.exit(0 if tall >= 10 else 1)
def count(a, b):
    return sum(1 for yy in range(y - 6, y + 7) for x in range(a, b) if blue_at(x, yy)) / (b - a)
outside, inside = count(left, left + 95), count(left + 105, left + 340)
sys.exit(0 if inside > 0 and 0.3 < outside / inside < 0.7 else 1)
PY
}
marked() { c5_wave marked; }
dimmed() { c5_wave dimmed; }
wait_until 5 marked || { xdo "$frame" mouseup 1; fail "the dragged start of the range shows no marking line"; }
shot range-dragging
xdo "$frame" mouseup 1
wait_until 5 eval '! marked' || fail "the marking line stays after the release"
wait_until 5 dimmed || fail "the wave display does not dim the columns left of the dragged start"
shot range-dragged
# The rows are wider than the window (the display alone is 1024 pixels): the
# end handle held beyond the window's right edge scrolls them to the left
# while the range keeps its end at the file's; the left arrow of the
# horizontal bar, held, scrolls them back.
wave_left() { local s l; read -r s l <<<"$(wave_span)"; echo "$l"; }
# Where the horizontal bar's grey edges lie (its arrows and thumb).
bar_edges() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" $((wy + 352)) $((wx + 20)) $((wx + 600)) <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
f = data.split(maxsplit=4)
w = int(f[1])
y, a, b = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
print(' '.join(str(x) for x in range(a, b) if f[4][3 * (w * y + x): 3 * (w * y + x) + 3] == bytes((0x80, 0x80, 0x80))))
PY
}
thumb=$(bar_edges)
xdo "$frame" mousemove $((left + 345 + 3)) $((wy + c5)) mousedown 1
xdo "$frame" mousemove $((wx + 630)) $((wy + c5))
scrolled_left() { [[ "$(bar_edges)" != "$thumb" ]] && (($(wave_left) <= left - 16)); }
wait_until 10 scrolled_left || { xdo "$frame" mouseup 1; fail "a drag beyond the window's edge did not scroll the rows"; }
xdo "$frame" mouseup 1
shot auto-scrolled
xdo "$frame" mousemove $((wx + 28)) $((wy + 352)) mousedown 1
scrolled_back() { (($(wave_left) == left)) && [[ "$(bar_edges)" == "$thumb" ]]; }
wait_until 10 scrolled_back || { xdo "$frame" mouseup 1; fail "the bar's left arrow did not scroll the rows back"; }
xdo "$frame" mouseup 1
view_item 1
view_item 2
press_key $c5 || fail "C5 wrote no sound into the WAV-file output chosen in the preferences"
save_song_as "$work/keys.MSP"
quit_closing_output
check_tone "$HOST_AUDIO_OUT" 1.42

# Third start: the new song is closed when the saved one is opened (File >
# Open), and the wave player with it; the opened song's key plays its range
# on the device the preferences name.
export HOST_AUDIO_OUT="$work/reopened.wav"
start
open_song "$work/keys.MSP"
open_key_map
wait_until 5 filter_on || fail "the opened song's key map shows no file on C5"
shot reopened
press_key $c5 || fail "the opened song's key wrote no sound after the new song was closed"
quit_closing_output
check_tone "$HOST_AUDIO_OUT" 1.42

# Fourth start: the page shows the box kept; unchecked, it stays so.
start
open_driver_page
wave_box
[[ "$filled" == 1 ]] || fail "the Wave Player box is not checked after a restart"
shot page-kept
xdo "$frame" mousemove $((wx + bx + 4)) $((wy + by + 4)) click 1
box_unchecked() { wave_box; [[ "$filled" == 0 ]]; }
wait_until 5 box_unchecked || fail "a click did not uncheck the Wave Player box"
quit
"$python" - "$(find "$work/home" -name '*.PRF' | head -1)" <<'PY' || fail "the unchecked box was not kept"
import sys
d = open(sys.argv[1], 'rb').read()
print('wave player', hex(d[8742]), 'device', d[8743])
assert d[8742] & 1 == 0 and d[8743] == 1
PY

# Fifth start: with the box unchecked a key plays nowhere.
export HOST_AUDIO_OUT="$work/off.wav"
start
open_key_map
assign_c5
xdo "$frame" mousemove $((wx + 35)) $((wy + c5)) mousedown 1
settle "$frame"
xdo "$frame" mouseup 1
quit_unsaved
[[ -e "$HOST_AUDIO_OUT" || -e "$HOST_AUDIO_OUT.partial" ]] && fail "C5 played with the Wave Player box unchecked"
echo "PASS ($mode)"
