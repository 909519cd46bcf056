#!/usr/bin/env bash
# The filter of a sounding key changed in the key map window while the key
# plays, on a virtual X display, bare or (with "openbox" as the second
# argument) under a window manager. A 6 s 440 Hz tone made by sox is given
# to key C5 (its filter on, cutoff 64: about 1.2 kHz), the WAV-file output
# chosen in the Device menu, and the key played from its note name (it holds
# to the file's end). A second after the press, C5's cutoff value box is
# dragged 120 pixels down (30 steps: cutoff 34, about 170 Hz). The output
# holds the tone for its whole 6 s, and after the drag at least 10 dB below
# its level before it: the change was heard, the key was not stopped.
# Usage: keymap-live-filter-end-to-end.sh KESTROM MODE. Exits 77 (skipped)
# when Xvfb, xdotool, sox, ImageMagick or numpy is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
python=""
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import numpy' >/dev/null 2>&1; then python="$p"; break; fi
done
[[ -n "$python" ]] || { echo "skipped: numpy is missing"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
export HOST_AUDIO=file HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_AUDIO_OUT="$work/out.wav"
sox -n -r 44100 -b 16 -c 1 "$work/tone.wav" synth 6 sine 440 gain -6 || exit 1

sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  screenshot failed && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/failed.png" "$KEEP_SHOTS/live-filter-$mode-failed.png"
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}
# The colour of the screen pixel X, Y as six hex digits.
pixel() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" "$1" "$2" <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], 'rb').read()
head = data.split(b'\n', 3)
w, h = map(int, head[1].split())
img = np.frombuffer(head[3][:w * h * 3], dtype=np.uint8).reshape(h, w, 3)
print('%02x%02x%02x' % tuple(img[int(sys.argv[3]), int(sys.argv[2])]))
PY
}
click_at() { xdo "$frame" mousemove $((wx + $1)) $((wy + $2)) click 1; }
output_bytes() { stat -c %s "$HOST_AUDIO_OUT.partial" 2>/dev/null || echo 0; }
output_beyond() { (( $(output_bytes) >= $1 )); }

"$program" >>"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
window_origin "$frame" || fail "the frame has no place"
# A double click on the WAVE track's name opens the key map window.
xdo "$frame" mousemove $((wx + 215)) $((wy + 416)) click --repeat 2 --delay 60 1
rows_shown() { [[ "$(pixel $((wx + 295)) $((wy + 129)))" == "f0f0e8" ]]; }
wait_until 10 rows_shown || fail "the double click on the WAVE track opened no key map window"
# Key C5 (the 13th row): its file name opens the open dialog.
c5=283
click_at 85 $c5
dialog=$(find_window "^Open$")
[[ -n "$dialog" ]] || fail "a click on C5's file name opened no open dialog"
xtype "$dialog" "$work/tone.wav"
xkey "$dialog" Return 2>/dev/null
wait_gone "$dialog" || fail "the open dialog did not take the file"
settle "$frame"
filter_on() { [[ "$(pixel $((wx + 357)) $((wy + c5)))" == "ffffff" ]]; }
wait_until 5 filter_on || fail "C5 shows no filter button that is on after the file was assigned"
value_box() { [[ "$(pixel $((wx + 380)) $((wy + c5)))" == "f4f4ec" ]]; }
value_box || fail "C5's cutoff shows no value box"
# Device > the WAV-file output.
click_at 155 68
xkey "$frame" Down Down Down Return
settle "$frame"
# The note name pressed and let go: the key holds to the end of its file.
wait_until 10 output_beyond 1 || fail "the WAV-file output was not opened"
xdo "$frame" mousemove $((wx + 35)) $((wy + c5)) mousedown 1
from=$(output_bytes)
wait_until 10 output_beyond $((from + 88200)) || { xdo "$frame" mouseup 1; fail "the output does not run"; }
xdo "$frame" mouseup 1
# A second (of output) after the press: the cutoff dragged down 30 steps.
wait_until 10 output_beyond $((from + 176400)) || fail "the output stopped"
xdo "$frame" mousemove $((wx + 380)) $((wy + c5)) mousedown 1
for dy in 20 40 60 80 100 120 121; do xdo "$frame" mousemove $((wx + 380)) $((wy + c5 + dy)); done
xdo "$frame" mouseup 1
settle "$frame"
[[ -n "${KEEP_SHOTS:-}" ]] && import -window root -depth 8 "$KEEP_SHOTS/live-filter-$mode-dragged.png"
# Past the tone's end, the sequencer quits without saving.
wait_until 20 output_beyond $((from + 8 * 176400)) || fail "the output stopped before the tone's end"
xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
ends "$sequencer" || fail "the sequencer did not quit cleanly"
sequencer=""
wait_file "$HOST_AUDIO_OUT" || fail "the WAV-file output was not closed"

"$python" - "$HOST_AUDIO_OUT" <<'PY' || fail "the output does not hold the tone filtered after the drag"
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
heard = np.flatnonzero(np.abs(data) > 0.002)
if len(heard) == 0:
    sys.exit('silent output')
start, end = heard[0], heard[-1]
sounding = (end - start) / rate
step = rate // 20
rms = np.array([np.sqrt(np.mean(data[i:i + step] ** 2)) for i in range(start, end - step, step)])
before = np.median(rms[2:12])      # 0.1 .. 0.6 s after the start
after = np.median(rms[-22:-2])     # the last second but 0.1 s
late = data[end - rate: end - rate // 10]
freq = np.argmax(np.abs(np.fft.rfft(late * np.hanning(len(late))))) * rate / len(late)
drop = 20 * np.log10(after / before)
print(f'sounding {sounding:.2f} s, rms {before:.4f} before the drag, {after:.4f} after ({drop:.1f} dB), '
      f'{freq:.1f} Hz at the end')
ok = abs(sounding - 6) < 0.3 and drop < -10 and after > 0.001 and abs(freq / 440 - 1) < 0.02
sys.exit(0 if ok else 'wrong output')
PY
echo "PASS ($mode)"
