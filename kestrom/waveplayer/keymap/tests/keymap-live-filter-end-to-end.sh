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
shots=live-filter
source "$(dirname "$0")/keymap-session.sh"
export HOST_AUDIO=file HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_AUDIO_OUT="$work/out.wav"
tone 6

start
open_key_map
assign_c5
value_box() { [[ "$(pixel $((wx + 412)) $((wy + c5)))" == "f4f4ec" ]]; }
value_box || fail "C5's cutoff shows no value box"
choose_file_output
# The note name pressed and let go: the key holds to the end of its file.
wait_until 10 written_beyond 1 || fail "the WAV-file output was not opened"
xdo "$frame" mousemove $((wx + 35)) $((wy + c5)) mousedown 1
from=$(written)
wait_until 10 written_beyond $((from + 88200)) || { xdo "$frame" mouseup 1; fail "the output does not run"; }
xdo "$frame" mouseup 1
# A second (of output) after the press: the cutoff dragged down 30 steps.
wait_until 10 written_beyond $((from + 176400)) || fail "the output stopped"
xdo "$frame" mousemove $((wx + 412)) $((wy + c5)) mousedown 1
for dy in 20 40 60 80 100 120 121; do xdo "$frame" mousemove $((wx + 412)) $((wy + c5 + dy)); done
xdo "$frame" mouseup 1
settle "$frame"
shot dragged
# Past the tone's end, the sequencer quits without saving.
wait_until 20 written_beyond $((from + 8 * 176400)) || fail "the output stopped before the tone's end"
quit_closing_output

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
