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
# tone 200 cents higher at the same level.
# Usage: keymap-end-to-end.sh KESTROM MODE. Exits 77 (skipped) when Xvfb,
# xdotool, sox, ImageMagick or numpy is missing.
set -u
program="$1"
mode="${2:-bare}"
built="$1"
source "$(dirname "$0")/../../../../trelvo/app/tests/xvfb-display.sh"
ln "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" 2>/dev/null ||
  cp "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" || exit 1
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
python=""
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import numpy' >/dev/null 2>&1; then python="$p"; break; fi
done
[[ -n "$python" ]] || { echo "skipped: numpy is missing"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
export HOST_AUDIO=file HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_AUDIO_OUT="$work/out.wav"
sox -n -r 44100 -b 16 -c 1 "$work/tone.wav" synth 2 sine 440 gain -6 || exit 1

sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  screenshot failed && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/failed.png" "$KEEP_SHOTS/keymap-$mode-failed.png"
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}
shot() {
  import -window root -depth 8 "$work/$1.png" 2>/dev/null
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/$1.png" "$KEEP_SHOTS/keymap-$mode-$1.png"
  return 0
}
# The colour of the screen pixel X, Y as six hex digits.
pixel() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    if data[at:at + 1] == b'#':
        at = data.index(b'\n', at); continue
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
w = int(fields[1]); at += 1
x, y = int(sys.argv[2]), int(sys.argv[3])
p = data[at + 3 * (y * w + x): at + 3 * (y * w + x) + 3]
print('%02x%02x%02x' % tuple(p))
PY
}
# Clicks at X, Y of the frame's client area.
click_at() { xdo "$frame" mousemove $((wx + $1)) $((wy + $2)) click 1; }

# Starts the sequencer (with a song, when given) and opens the key map
# window by a double click on the name of the WAVE track (17).
open_window() {
  "$program" "$@" >>"$work/log.txt" 2>&1 &
  sequencer=$!
  frame=$(find_window "^Quarn Kestrom 7 DEMO$")
  [[ -n "$frame" ]] || fail "the sequencer shows no window"
  window_origin "$frame" || fail "the frame has no place"
  xdo "$frame" mousemove $((wx + 215)) $((wy + 416)) click --repeat 2 --delay 60 1
  # The key map window: the light row of B5 (the C rows are darker).
  rows_shown() { [[ "$(pixel $((wx + 295)) $((wy + 129)))" == "f0f0e8" ]]; }
  wait_until 10 rows_shown || fail "the double click on the WAVE track opened no key map window"
}
# Device > the WAV-file output (None, the primary driver, the WAV file),
# then a press on the note name of the key in row Y: the key plays until it ends (keys hold
# by default) into the output partly written.
play_key() {
  click_at 155 68
  xkey "$frame" Down Down Down Return
  settle "$frame"
  xdo "$frame" mousemove $((wx + 35)) $((wy + $1)) mousedown 1
  played() { [[ $(stat -c %s "$HOST_AUDIO_OUT.partial" 2>/dev/null || echo 0) -gt 800000 ]]; }
  wait_until 20 played || { xdo "$frame" mouseup 1; fail "the key pressed in the window wrote no sound"; }
  xdo "$frame" mouseup 1
}
# The sequencer quits (an unsaved song is not saved) and closes its output.
quit() {
  xkey "$frame" alt+F4
  local box
  box=$(second_window "$frame")
  [[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
  ends "$sequencer" || fail "the sequencer did not quit cleanly"
  sequencer=""
  wait_file "$HOST_AUDIO_OUT" || fail "the WAV-file output was not closed"
}
# The output holds the 2 s tone played at HZ (1.5 % either side; a
# transposed key plays it faster, as long as 2 s x 440 / HZ) at -6 dB times
# the gain of level 100 (-207 hundredths of a dB), on both channels:
# check_tone FILE HZ.
check_tone() {
  "$python" - "$1" "$2" <<'PY' || fail "$1 does not hold the tone at its level"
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
    and abs(sounding / (2 * 440 / float(sys.argv[2])) - 1) < 0.05
sys.exit(0 if ok else 'wrong tone')
PY
}

# Key C5 (84) is the 13th row.
c5=283
open_window
shot window
# The file name column of C5: the open dialog, where the tone is chosen.
click_at 85 $c5
dialog=$(find_window "^Open$")
[[ -n "$dialog" ]] || fail "a click on C5's file name opened no open dialog"
shot dialog
xtype "$dialog" "$work/tone.wav"
xkey "$dialog" Return 2>/dev/null  # the dialog closes on it
wait_gone "$dialog" || fail "the open dialog did not take the file"
settle "$frame"
# The row shows the file with its filter button (the inner square white
# while the filter is on); a click turns the filter off.
filter_on() { [[ "$(pixel $((wx + 357)) $((wy + c5)))" == "ffffff" ]]; }
filter_off() { [[ "$(pixel $((wx + 357)) $((wy + c5)))" == "909090" ]]; }
wait_until 5 filter_on || fail "C5 shows no filter button after the file was assigned"
shot assigned
click_at 357 $c5
wait_until 5 filter_off || fail "a click on the filter button did not turn C5's filter off"
# A drag up three rows on C5's range column: the key sounds on D#5 too.
xdo "$frame" mousemove $((wx + 24)) $((wy + c5)) mousedown 1
for y in 278 270 262 254 246 240; do xdo "$frame" mousemove $((wx + 24)) $((wy + y)); done
xdo "$frame" mouseup 1
range_shown() { [[ "$(pixel $((wx + 24)) $((wy + c5 - 42)))" == "b02020" ]]; }
wait_until 5 range_shown || fail "the drag on C5's range column drew no range up to D#5"
play_key $c5
shot played
# The song saved under a name (the untitled song asks for it).
xkey "$frame" ctrl+s
save=$(find_window "^Save")
[[ -n "$save" ]] || fail "Ctrl+S showed no save dialog"
xtype "$save" "$work/keys.MSP"
xkey "$save" Return 2>/dev/null
wait_file "$work/keys.MSP" || fail "the song was not saved"
quit
check_tone "$work/out.wav" 440

# The saved song reopened: its key is loaded as it was kept (the filter
# still off, the same level, the range) once the output device is chosen
# again: D5, two keys up the range, plays the tone 200 cents higher.
export HOST_AUDIO_OUT="$work/reopened.wav"
open_window "$work/keys.MSP"
wait_until 5 filter_off || fail "the reopened song's key C5 lost its file or its filter setting"
wait_until 5 range_shown || fail "the reopened song's key C5 lost its range"
shot reopened
play_key $((c5 - 28))
# The knob view. Its View item cannot be chosen at zoom 0: the menu stays
# open on it until Escape, and C5's cutoff stays a value box.
value_box() { [[ "$(pixel $((wx + 380)) $((wy + c5)))" == "f4f4ec" ]]; }
click_at 110 68
xkey "$frame" Up Return Escape
settle "$frame"
value_box || fail "C5's cutoff shows no value box at zoom 0"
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
knob_x=386 knob_y=175
# Whether a pixel within one of X, Y (from the knob's centre) is dark.
dark_near() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" $((wx + knob_x + $1)) $((wy + knob_y + $2)) <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], 'rb').read()
head = data.split(b'\n', 3)
w, h = map(int, head[1].split())
img = np.frombuffer(head[3][:w * h * 3], dtype=np.uint8).reshape(h, w, 3).astype(int)
x, y = int(sys.argv[2]), int(sys.argv[3])
sys.exit(0 if (img[y - 1:y + 2, x - 1:x + 2].sum(axis=2) < 150).any() else 1)
PY
}
knob_at_64() { dark_near 6 -7 && ! dark_near 8 -3; }
wait_until 5 knob_at_64 || fail "zoom 2 and the knobs item show no knob at C5's cutoff"
shot knobs
# A drag up 40 pixels on the knob: 10 steps, the pointer at 72 degrees.
xdo "$frame" mousemove $((wx + knob_x)) $((wy + knob_y)) mousedown 1
for y in 170 160 150 140 135; do xdo "$frame" mousemove $((wx + knob_x)) $((wy + y)); done
xdo "$frame" mouseup 1
knob_at_74() { dark_near 8 -3 && ! dark_near 6 -7; }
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
# The left half of the zoom button twice: zoom 0 again, value boxes.
click_at 594 68
settle "$frame"
click_at 594 68
settle "$frame"
scrolled_box() { [[ "$(pixel $((wx + 380)) $((wy + c5 - 144)))" == "f4f4ec" ]]; }
wait_until 5 scrolled_box || fail "zoom 0 again shows C5's cutoff as no value box"
quit
check_tone "$work/reopened.wav" 493.88
echo "PASS ($mode)"
