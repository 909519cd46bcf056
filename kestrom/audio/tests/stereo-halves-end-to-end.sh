#!/usr/bin/env bash
# The two halves of a stereo WAV heard on their own sides, on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager. "DirectSound" is chosen on the "Audio Driver" page for the
# WAV-file device; the song's audio object on track 1 is a track in stereo
# mode (the device streams only mono tracks: a stereo track is a mono track
# object whose channel mode is stereo). A 10 s WAV made by sox, 440 Hz on
# the left and 1000 Hz on the right (each under a quiet sweep of its own
# that lets offsets be found), is dropped on track 1 at bar 1 through the X
# drag-and-drop protocol, played until the position line passes bar 3 (4 s
# at 120) and stopped: the device's left channel holds the source's left
# half and its right channel the right half, sample for sample from the
# region's first frame (volume 90, pan 64: gain 1.0 on each side), the left
# spectrum's peak at 440 Hz with the 1000 Hz tone 60 dB below it, and the
# other way round on the right.
# Usage: stereo-halves-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-stereo-halves
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
# Track 1's object: mono track 1 of the configuration, input 0, channel mode 1 (stereo).
"$songtool" audio-objects "$work/bars.mid" "$work/audio.MSP" 0:1 >"$work/tool.txt" 2>&1 || fail "$(cat "$work/tool.txt")"
half() {
  sox -n -r 44100 -b 16 -c 1 "$work/$1-tone.wav" synth 10 sine "$2" gain "$3" || exit 1
  sox -n -r 44100 -b 16 -c 1 "$work/$1-sweep.wav" synth 10 sine "$4" gain -32 || exit 1
  sox -m -v 1 "$work/$1-tone.wav" -v 1 "$work/$1-sweep.wav" "$work/$1.wav" || exit 1
}
half left 440 -6 100:8000
half right 1000 -12 6000:200
sox -M "$work/left.wav" "$work/right.wav" "$work/tone.wav" || exit 1
keep_play_sessions
open_bars_song 8
drop_tone
shot dropped
xkey "$frame" KP_0
await "the position line did not reach bar 3 while playing" 'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 + 2 * bar))' playing
stop_and_quit

"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the output's sides do not hold the source's halves"
import sys
import numpy as np
from play_sessions import read, offset_of, sound_runs

rate = 44100
src = read(sys.argv[1])[1]
heard = []
for path in sys.argv[2:]:
    r, out = read(path)
    assert r == rate and out.shape[1] == 2, (path, r, out.shape)
    runs = sound_runs(out[:, 0], rate)
    print('%s: %d frames, runs of sound on the left (10 ms blocks) %s' % (path.split('/')[-1], len(out), runs))
    heard += [(out, a * (rate // 100), b * (rate // 100)) for a, b in runs]
assert len(heard) == 1, 'not one run of sound: %d' % len(heard)
out, a, b = heard[0]
assert (b - a) / rate >= 3, 'the play lasted %.2f s' % ((b - a) / rate)
# The source frame heard at the run's second block, found from the left
# half's sweep; then each side against its own half, frame for frame.
block = rate // 100
base = offset_of(src[:, 0], out[:, 0], a + block, rate // 2, differences=True) - (a + block)
start, end = -base, b - block
assert a - block <= start <= a + block, \
    'the left side is not the source\'s left half: its sweep puts source frame 0 at %d, the sound starts at %d' % (start, a)
assert not out[:start].any(), 'sound before the region\'s first frame'
for side, name in ((0, 'left'), (1, 'right')):
    diff = np.abs(out[start:end, side] - src[start + base:end + base, side])
    print('%s: frames %d..%d hold the source\'s %s half from frame 0, largest difference %d'
          % (name, start, end, name, diff.max()))
    assert diff.max() <= 1, 'the %s side is not the source\'s %s half from frame %d on' % (
        name, name, start + int(np.flatnonzero(diff > 1)[0]))
# Each side's spectrum: its own tone, the other one at least 60 dB below.
for side, own, other in ((0, 440, 1000), (1, 1000, 440)):
    x = out[start:end, side].astype(np.float64)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    hz = np.fft.rfftfreq(len(x), 1 / rate)
    at = lambda f: spectrum[np.abs(hz - f) < 5].max()
    peak = hz[np.argmax(spectrum)]
    below = 20 * np.log10(at(own) / at(other))
    print('side %d: peak at %.1f Hz, %d Hz %.1f dB below it' % (side, peak, other, below))
    assert abs(peak - own) < 2, 'side %d peaks at %.1f Hz, not %d Hz' % (side, peak, own)
    assert below >= 60, 'side %d holds the %d Hz tone only %.1f dB below its own' % (side, other, below)
print('heard %.2f s: each side its own half from source frame 0' % ((end - start) / rate))
PY
echo "ok ($mode): the stereo WAV's halves heard on their own sides"
