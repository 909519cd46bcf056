#!/usr/bin/env bash
# The end of a MIDI recording is heard, on a virtual X display bare or
# (with "openbox" as the second argument) under a window manager: Record
# (keypad *) then Stop (Enter) in a new song ends the take, and the program's
# chime (its WAVE resource 129: 120 ms at 880 Hz, then 180 ms at 1320 Hz)
# comes out of the file audio device. Exits 77 (skipped) when Xvfb,
# xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
export HOST_AUDIO=file HOST_AUDIO_OUT="$work/sound.wav"

shots=kestrom-recording-sound
source "$(dirname "$0")/sequencer-session.sh"
start
xkey "$frame" KP_Multiply
[[ -s "$work/sound.wav" ]] && fail "a sound came before the recording ended"
xkey "$frame" Return
wait_played "$work/sound.wav" 15 || fail "no sound when the recording ended"
xkey "$frame" alt+F4
ends "$sequencer" || exit 1
# The chime: its length, and the tone of each half by its zero crossings.
python3 - "$work/sound.wav" <<'PY' || exit 1
import struct, sys, wave
w = wave.open(sys.argv[1])
rate, n = w.getframerate(), w.getnframes()
frames = w.readframes(n)
ch, width = w.getnchannels(), w.getsampwidth()
assert width == 2, 'sample width %d' % width
samples = struct.unpack('<%dh' % (len(frames) // 2), frames)[::ch]
def tone(a, b):
    part = samples[int(a * rate):int(b * rate)]
    crossings = sum(1 for x, y in zip(part, part[1:]) if (x < 0) != (y < 0))
    return crossings / 2 / (b - a)
problems = []
if abs(len(samples) / rate - 0.3) > 0.02:
    problems.append('%.3f s long, expected 0.3 s' % (len(samples) / rate))
low, high = tone(0.01, 0.11), tone(0.13, 0.25)
if abs(low - 880) > 30 or abs(high - 1320) > 30:
    problems.append('tones %.0f Hz and %.0f Hz, expected 880 and 1320' % (low, high))
if max(abs(s) for s in samples) < 8000:
    problems.append('too quiet')
if problems:
    print('FAIL: ' + '; '.join(problems))
    sys.exit(1)
print('the chime played: %.3f s, %.0f Hz then %.0f Hz' % (len(samples) / rate, low, high))
PY
echo "($mode) the end of the recording was heard"
