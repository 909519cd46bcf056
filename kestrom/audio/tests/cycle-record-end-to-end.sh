#!/usr/bin/env bash
# A cycle recording, on a virtual X display bare or (with "openbox" as the
# second argument) under a window manager. The driver is chosen on the
# "Audio Driver" page ("PC AV" and "DirectSound"); after a restart a song is
# opened whose track 1 plays a mono track object on input channel 1 and
# whose cycle runs from bar 2 to bar 4; the WAV-file input device plays a
# noise made by numpy. Track 1's record button asks for the record path
# (the base name "Loop"); Record (keypad *) while the song goes round the
# cycle three times, Stop (Enter), File > Save As. The saved song has one
# take file whose passes lie as regions on track 1 one after the other in
# the file: the first at the record start, every later one at bar 2, each
# whole pass 2 bars (176400 frames) long; the take holds the input.
# Usage: cycle-record-end-to-end.sh KESTROM MODE SONG-AUDIO
# Exits 77 (skipped) when Xvfb, xdotool, sox, numpy or mido is missing.
set -u
shots=kestrom-cycle-record
source "$(dirname "$0")/record-opening.sh"
"$songtool" audio-objects "$work/two.mid" "$work/plain.MSP" 0:0 >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }
"$songtool" cycle "$work/plain.MSP" "$work/record.MSP" 2 4 >>"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }

# The DirectSound driver chosen, then the song: the driver runs, the track
# list shows the three audio tracks.
directsound_then_song "$work/record.MSP"
# Track 1: no record path yet, the question comes.
arm_first_track Loop

# Record while the song goes round the cycle: 6 s to the first wrap, then
# 4 s a turn; 13 s of the output device's time.
output_playing
record_for 13 60
shot "recorded"

song="$work/recorded.MSP"
menu_save_as recorded
shot "saved"
quit

"$songtool" regions "$song" >"$work/regions.txt" 2>&1 || { cat "$work/regions.txt"; fail "the saved song does not open"; }
cat "$work/regions.txt"
take=$(find "$work" -name 'Loop-01.wav' | head -1)
[[ -n "$take" ]] || fail "no take Loop-01.wav: $(find "$work" -name 'Loop*')"
"$python" - "$work/in.wav" "$take" "$work/regions.txt" <<'PY' || fail "the passes are not the cycle's regions of the take"
import sys, wave, numpy as np
def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), '<i2').reshape(-1, w.getnchannels())
inp, take = read(sys.argv[1]), read(sys.argv[2])
assert take.shape[1] == 1, take.shape
# The take is the input's left channel from one frame on.
head = take[:64, 0]
hits = [int(i) for i in np.flatnonzero(inp[:, 0] == head[0]) if (inp[i:i + 64, 0] == head).all()]
assert len(hits) == 1, ('the start of the take is not in the input', hits[:3])
o = hits[0]
assert (inp[o:o + len(take), 0] == take[:, 0]).all(), 'the take differs from the input'
rows = [l.split() for l in open(sys.argv[3]) if l.startswith('region track 1 ')]
rows = sorted(rows, key=lambda r: int(r[14]))
print('take of', len(take), 'frames from input frame', o, '; passes (bar, start, length):',
      [(int(r[4]), int(r[14]), int(r[16])) for r in rows])
assert len(rows) >= 3, ('fewer than three passes', rows)
assert all(r[10] == 'Loop-01' for r in rows), rows
for a, b in zip(rows, rows[1:]):
    assert int(a[14]) + int(a[16]) == int(b[14]), ('the passes do not follow each other in the file', a, b)
for r in rows[1:]:
    assert (int(r[4]), int(r[6]), int(r[8])) == (2, 1, 0), ('a later pass not at the left locator', r)
for r in rows[1:-1]:
    assert int(r[16]) == 176400, ('a whole pass is not the cycle long', r)
assert int(rows[-1][14]) + int(rows[-1][16]) <= len(take), rows[-1]
PY
echo "ok ($mode)"
