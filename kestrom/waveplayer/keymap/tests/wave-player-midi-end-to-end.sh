#!/usr/bin/env bash
# MIDI notes from outside played by the wave player, on a virtual X display,
# bare or (with "openbox" as the second argument) under a window manager.
# A double click on the new song's WAVE track opens the key map window and
# makes that track the one MIDI input plays through; key C5 gets a 2 s
# 440 Hz tone made by sox (at -6 dB) and the Device menu the WAV-file
# output. Two note-ons arrive on loopback input port 1, one after the
# other: velocity 100 and velocity 50 (levels 78 and 39 at master volume
# 100: -4.23 and -10.25 dB). When the program has quit, the output holds the
# tone twice, each at the source's level times its velocity's gain.
# Usage: wave-player-midi-end-to-end.sh KESTROM MODE. Exits 77 (skipped)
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
mkfifo "$work/midi-in" || exit 1
export HOST_AUDIO=file HOST_MIDI=loopback HOST_MIDI_IN="$work/midi-in" HOST_AUDIO_OUT="$work/out.wav"
sox -n -r 44100 -b 16 -c 1 "$work/tone.wav" synth 2 sine 440 gain -6 || exit 1
# Lines "<port> <hex bytes>" into the loopback's input pipe.
play() { printf '%s\n' "$@" >"$work/midi-in"; }

sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  screenshot failed && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/failed.png" "$KEEP_SHOTS/wave-midi-$mode-failed.png"
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}
# The colour of the screen pixel X, Y as six hex digits.
pixel() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
head = data.split(b'\n', 3)
w = int(head[1].split()[0])
x, y = int(sys.argv[2]), int(sys.argv[3])
p = head[3][3 * (y * w + x): 3 * (y * w + x) + 3]
print('%02x%02x%02x' % tuple(p))
PY
}
click_at() { xdo "$frame" mousemove $((wx + $1)) $((wy + $2)) click 1; }
# The bytes written to the WAV-file output so far.
written() { stat -c %s "$HOST_AUDIO_OUT.partial" 2>/dev/null || echo 0; }
# The output has grown by at least N bytes since MARK.
grown() { (( $(written) - $1 >= $2 )); }

"$program" >>"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
window_origin "$frame" || fail "the frame has no place"
xdo "$frame" mousemove $((wx + 215)) $((wy + 416)) click --repeat 2 --delay 60 1
rows_shown() { [[ "$(pixel $((wx + 295)) $((wy + 129)))" == "f0f0e8" ]]; }
wait_until 10 rows_shown || fail "the double click on the WAVE track opened no key map window"
# C5 (84), the 13th row: its file name opens the open dialog.
c5=283
click_at 85 $c5
dialog=$(find_window "^Open$")
[[ -n "$dialog" ]] || fail "a click on C5's file name opened no open dialog"
xtype "$dialog" "$work/tone.wav"
xkey "$dialog" Return 2>/dev/null
wait_gone "$dialog" || fail "the open dialog did not take the file"
assigned() { [[ "$(pixel $((wx + 357)) $((wy + c5)))" == "ffffff" ]]; }
wait_until 5 assigned || fail "C5 shows no file after the file was chosen"
# The filter off, so the level is the velocity's alone.
click_at 357 $c5
filter_off() { [[ "$(pixel $((wx + 357)) $((wy + c5)))" == "909090" ]]; }
wait_until 5 filter_off || fail "a click on the filter button did not turn C5's filter off"
# Device > the WAV-file output (None, the primary driver, the WAV file).
click_at 155 68
xkey "$frame" Down Down Down Return
settle "$frame"

# 2 s of stereo 16-bit sound is 352800 bytes; each note is waited for until
# most of it has been written, then the next one is sent.
mark=$(written)
play "1 90 54 64"
wait_until 20 grown "$mark" 340000 || fail "the note-on of velocity 100 on port 1 played nothing"
play "1 80 54 00"
mark=$(written)
wait_until 10 grown "$mark" 60000 || fail "the output stopped after the first note"
play "1 90 54 32" "1 80 54 00"
mark=$(written)
wait_until 20 grown "$mark" 400000 || fail "the note-on of velocity 50 was not followed by its sound"

xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
ends "$sequencer" || fail "the sequencer did not quit cleanly"
sequencer=""
wait_file "$HOST_AUDIO_OUT" || fail "the WAV-file output was not closed"

# Two sounding stretches of about 2 s of 440 Hz, at -6 dB times the gains of
# levels 78 (-423) and 39 (-1025 hundredths of a dB), on both channels.
"$python" - "$HOST_AUDIO_OUT" <<'PY' || fail "the output does not hold the two notes at their levels"
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels) / 32768.0
loud = np.abs(data[:, 0]) > 0.02
idx = np.flatnonzero(loud)
if len(idx) == 0:
    sys.exit('silent output')
# Stretches split where the sound pauses for more than 50 ms.
breaks = np.flatnonzero(np.diff(idx) > rate // 20)
starts = np.concatenate(([idx[0]], idx[breaks + 1]))
ends = np.concatenate((idx[breaks], [idx[-1]]))
print(f'{len(starts)} stretches: ' + ', '.join(f'{(e - s) / rate:.2f} s' for s, e in zip(starts, ends)))
if len(starts) != 2:
    sys.exit('not two notes')
ok = True
for (s, e), level in zip(zip(starts, ends), (-423, -1025)):
    body = data[s + rate // 5: e - rate // 5]
    peaks = np.sqrt(2) * np.sqrt(np.mean(body ** 2, axis=0))
    freq = np.argmax(np.abs(np.fft.rfft(body[:, 0] * np.hanning(len(body))))) * rate / len(body)
    expected = 10 ** (-6 / 20) * 10 ** (level / 2000)
    print(f'{freq:.1f} Hz, amplitude {peaks.round(4)} (expected {expected:.4f})')
    ok &= abs(freq / 440 - 1) < 0.015 and all(abs(p / expected - 1) < 0.03 for p in peaks) \
        and abs((e - s) / rate - 2) < 0.1
sys.exit(0 if ok else 'wrong tone or level')
PY
echo "PASS ($mode)"
