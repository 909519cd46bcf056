#!/usr/bin/env bash
# The wave player's key map window on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager, driven as a user
# drives it. A double click on the name of the new song's WAVE track opens
# the window; a click on the file name column of key C5 opens the open
# dialog, where a 2 s 440 Hz tone made by sox (at -6 dB) is chosen: the row
# shows the file's name and length. A click on the row's filter button turns
# its filter off; the Device menu gives the wave player the WAV-file output;
# a drag on the range column gives C5 the keys up to D#5; a press on the
# note name plays the key with velocity 127 (level 100 at master volume
# 100: -2.07 dB). When the program has quit, the WAV-file output holds the
# tone at 440 Hz at the source's level times that gain. The song saved and
# reopened keeps the key, its filter setting and its range: D5 plays the
# tone 200 cents higher at the same level. C5's trigger offset dragged to
# 22000 frames starts the key that far into the tone; the song keeps it.
# Usage: keymap-end-to-end.sh KESTROM MODE. Exits 77 (skipped) when Xvfb,
# xdotool, sox, ImageMagick or numpy is missing.
set -u
shots=keymap
source "$(dirname "$0")/keymap-session.sh"
library_beside_program
export HOST_AUDIO=file HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_AUDIO_OUT="$work/out.wav"
tone 2

# Device > the WAV-file output, then a press on the note name of the key in
# row Y: the key plays until it ends into the output partly written.
play_key() {
  choose_file_output
  press_key "$1" || fail "the key pressed in the window wrote no sound"
}
# The output holds the 2 s tone played at HZ (1.5 % either side; a
# transposed key plays it faster, as long as 2 s x 440 / HZ) at -6 dB times
# the gain of level 100 (-207 hundredths of a dB), on both channels; with
# SKIP, the key starts that many frames into the tone: check_tone FILE HZ
# [SKIP].
check_tone() {
  "$python" - "$1" "$2" "${3:-0}" <<'PY' || fail "$1 does not hold the tone at its level"
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels) / 32768.0
loud = np.flatnonzero(np.abs(data[:, 0]) > 0.05)
if len(loud) == 0:
    sys.exit('silent output')
start, end = loud[0], loud[-1]
sounding = (end - start) / rate
body = data[start + rate // 5: end - rate // 5]
peaks = np.sqrt(2) * np.sqrt(np.mean(body ** 2, axis=0))
spectrum = np.abs(np.fft.rfft(body[:, 0] * np.hanning(len(body))))
freq = np.argmax(spectrum) * rate / len(body)
expected = 10 ** (-6 / 20) * 10 ** (-207 / 2000)
print(f'{sys.argv[1].rsplit("/", 1)[-1]}: {sounding:.2f} s at {freq:.1f} Hz, amplitude {peaks.round(4)} '
      f'(expected {expected:.4f})')
ok = abs(freq / float(sys.argv[2]) - 1) < 0.015 and all(abs(p / expected - 1) < 0.03 for p in peaks) \
    and abs(sounding / ((2 - int(sys.argv[3]) / 44100) * 440 / float(sys.argv[2])) - 1) < 0.05
sys.exit(0 if ok else 'wrong tone')
PY
}

start
open_key_map
shot window
# C5 given the tone; a click on its filter button turns the filter off.
assign_c5
shot assigned
click_at 389 $c5
wait_until 5 filter_off || fail "a click on the filter button did not turn C5's filter off"
# A drag up three rows on C5's range column: the key sounds on D#5 too.
xdo "$frame" mousemove $((wx + 24)) $((wy + c5)) mousedown 1
for y in 278 270 262 254 246 240; do xdo "$frame" mousemove $((wx + 24)) $((wy + y)); done
xdo "$frame" mouseup 1
range_shown() { [[ "$(pixel $((wx + 24)) $((wy + c5 - 42)))" == "b02020" ]]; }
wait_until 5 range_shown || fail "the drag on C5's range column drew no range up to D#5"
# The trigger's start offset (its third field) dragged up 88 pixels with
# Shift held: 22 steps of 1000 frames. Velocity 127 lies at the trigger's
# top, so the key starts 22000 frames into the tone.
offset_x=335
xdo "$frame" mousemove $((wx + offset_x)) $((wy + c5)) keydown shift mousedown 1
for dy in 8 24 40 56 72 88; do xdo "$frame" mousemove $((wx + offset_x)) $((wy + c5 - dy)); done
xdo "$frame" mouseup 1 keyup shift
settle "$frame"
shot trigger
play_key $c5
shot played
# The song saved under a name (the untitled song asks for it).
save_song_as "$work/keys.MSP"
quit_closing_output
check_tone "$work/out.wav" 440 22000

# The saved song reopened: its key is loaded as it was kept (the filter
# still off, the same level, the range) once the output device is chosen
# again: D5, two keys up the range, plays the tone 200 cents higher.
export HOST_AUDIO_OUT="$work/reopened.wav"
start "$work/keys.MSP"
open_key_map
wait_until 5 filter_off || fail "the reopened song's key C5 lost its file or its filter setting"
wait_until 5 range_shown || fail "the reopened song's key C5 lost its range"
shot reopened
play_key $((c5 - 28))
# The knob view. Its View item cannot be chosen at zoom 0: the menu stays
# open on it until Escape, and C5's cutoff stays a value box.
value_box() { [[ "$(pixel $((wx + 412)) $((wy + c5)))" == "f4f4ec" ]]; }
# The View button is drawn pressed (its upper edge grey) while its menu is
# open, raised (white) again after.
view_edge() { [[ "$(pixel $((wx + 95)) $((wy + 61)))" == "$1" ]]; }
view_edge ffffff || fail "the View button is not drawn raised"
click_at 110 68
wait_until 5 view_edge 808080 || fail "the View button is not drawn pressed while its menu is open"
shot view-menu
xkey "$frame" Up Return Escape
settle "$frame"
value_box || fail "C5's cutoff shows no value box at zoom 0"
wait_until 5 view_edge ffffff || fail "the View button stays pressed after its menu closed"
# The wheel scrolls the rows by 144 pixels; two presses on the right half of
# the zoom button (the last 40 pixels of the window's bar) give zoom 2: rows
# of 30 pixels, the key at the top kept there, so C5's row lies 100 pixels
# below the bar. The knobs item can be chosen now: C5's cutoff (64) is a
# knob, its pointer 42 degrees right of the top.
xdo "$frame" mousemove $((wx + 300)) $((wy + 200)) click 5 click 5 click 5
settle "$frame"
click_at 614 68
settle "$frame"
click_at 614 68
settle "$frame"
shot zoomed
click_at 110 68
xkey "$frame" Up Return
settle "$frame"
knob_x=418 knob_y=175
# Whether a pixel within one of X, Y (from the knob's centre) is white: the
# window draws in its palette, a white pointer on a tinted knob.
light_near() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" $((wx + knob_x + $1)) $((wy + knob_y + $2)) <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], 'rb').read()
head = data.split(b'\n', 3)
w, h = map(int, head[1].split())
img = np.frombuffer(head[3][:w * h * 3], dtype=np.uint8).reshape(h, w, 3).astype(int)
x, y = int(sys.argv[2]), int(sys.argv[3])
sys.exit(0 if (img[y - 1:y + 2, x - 1:x + 2].sum(axis=2) > 600).any() else 1)
PY
}
knob_at_64() { light_near 6 -7 && ! light_near 8 -3; }
wait_until 5 knob_at_64 || fail "zoom 2 and the knobs item show no knob at C5's cutoff"
shot knobs
# A drag up 40 pixels on the knob: 10 steps, the pointer at 72 degrees.
xdo "$frame" mousemove $((wx + knob_x)) $((wy + knob_y)) mousedown 1
for y in 170 160 150 140 135; do xdo "$frame" mousemove $((wx + knob_x)) $((wy + y)); done
xdo "$frame" mouseup 1
knob_at_74() { light_near 8 -3 && ! light_near 6 -7; }
wait_until 5 knob_at_74 || fail "a drag on C5's cutoff knob did not turn it"
shot turned
# A click on the right arrow of the horizontal bar scrolls the rows 16
# pixels to the left; the knob is turned back at its new place.
click_at 596 352
knob_x=$((knob_x - 16))
wait_until 5 knob_at_74 || fail "the bar's right arrow did not scroll the knobs by 16 pixels"
xdo "$frame" mousemove $((wx + knob_x)) $((wy + knob_y)) mousedown 1
for y in 180 190 200 210 215; do xdo "$frame" mousemove $((wx + knob_x)) $((wy + y)); done
xdo "$frame" mouseup 1
wait_until 5 knob_at_64 || fail "a drag on the scrolled knob did not turn it back"
click_at 28 352
knob_x=$((knob_x + 16))
wait_until 5 knob_at_64 || fail "the bar's left arrow did not scroll the knobs back"
# One zoom step more: rows of 38 pixels, the filter values skin knobs with
# their values; then the left half three times: zoom 0 again, value boxes.
click_at 614 68
settle "$frame"
shot skin-knobs
for step in 1 2 3; do
  click_at 594 68
  settle "$frame"
done
scrolled_box() { [[ "$(pixel $((wx + 412)) $((wy + c5 - 144)))" == "f4f4ec" ]]; }
wait_until 5 scrolled_box || fail "zoom 0 again shows C5's cutoff as no value box"
quit_closing_output
check_tone "$work/reopened.wav" 493.88 22000
echo "PASS ($mode)"
