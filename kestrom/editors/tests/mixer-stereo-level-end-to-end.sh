#!/usr/bin/env bash
# A stereo audio track's level set on its MIDI mixer strip is kept for a new
# run, on a virtual X display, bare or (with "openbox" as the second
# argument) under a window manager. Track 1's audio object shows stereo
# track 1-2 of the configuration; a 10 s stereo WAV made by sox (440 Hz on
# the left, 660 Hz on the right, each under its own quiet sweep) is dropped
# on it at bar 1, Window > MIDI Mixer opened and the track's fader dragged
# down by 30 pixels (level 90 to 60), and the song saved with File > Save
# As (on the way, the wheel scrolls strips that lay past the window's right
# edge into view). The saved song played in a new run is heard from its first frame with
# both halves at gain (60 / 90)^2, sample for sample (the device streams
# only mono tracks: the track plays as one, the two halves averaged, at pan
# 64).
# Usage: mixer-stereo-level-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-mixer-stereo
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"
source "$(dirname "$0")/mixer-knobs.sh"

choose_file_device_driver
make_bars_song
"$songtool" stereo-track "$work/bars.mid" "$work/audio.MSP" >"$work/tool.txt" 2>&1 || fail "$(cat "$work/tool.txt")"
make_tone 10
mv "$work/tone.wav" "$work/left.wav"
sox -n -r 44100 -b 16 -c 1 "$work/sine2.wav" synth 10 sine 660 gain -6 || exit 1
sox -n -r 44100 -b 16 -c 1 "$work/sweep2.wav" synth 10 sine 6000:200 gain -32 || exit 1
sox -m -v 1 "$work/sine2.wav" -v 1 "$work/sweep2.wav" "$work/right.wav" || exit 1
sox -M "$work/left.wav" "$work/right.wav" "$work/tone.wav" || exit 1
keep_play_sessions
open_bars_song 8
drop_tone

# The mixer: track 1's audio strip comes first; its fader dragged from
# level 90 to 60.
mixer_fader_down "stereo track"
shot mixer
# Strips past the window's right edge: three turns of the wheel over the
# mixer scroll the strips 3 x 48 pixels to the left, bringing in a strip
# that lay beyond the edge.
edge=$(knobs mixer | tail -1 | cut -d' ' -f1)
for _ in 1 2 3; do xdo "$frame" mousemove "$ax" $((ay - 120)) click 5; done
scrolled_in() {
  knobs mixer >"$work/scrolled.txt"
  grep -q "^$((edge - 144)) " "$work/scrolled.txt" && (($(tail -1 "$work/scrolled.txt" | cut -d' ' -f1) > edge - 144))
}
wait_until 5 scrolled_in || fail "the wheel did not scroll the strips by 144 pixels from the knob at $edge: \
$(tr '\n' ' ' <"$work/scrolled.txt")"
shot scrolled
xkey "$frame" ctrl+F4
await "the arrange's position line did not show again after the mixer closed" \
  'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 - 2 && x <= l2 + 2))' closed
menu_save_as leveled
quit
end_play_sessions

# A new run of the saved song, two bars (4 s at 120) from bar 1.
replay_two_bars "$work/leveled.MSP" replaying
"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the saved stereo track is not heard at level 60"
import sys
import numpy as np
from play_sessions import read, source_plays

rate = 44100
src = read(sys.argv[1], np.float64)[1]
gain = (60 / 90) ** 2
# A mono track: the halves averaged, at the fader's gain on both sides.
mix = np.round((src[:, 0] + src[:, 1]) * gain / 2).astype(np.int32)
plays, bad_runs = source_plays(mix, sys.argv[2:], differences=True)
assert plays, 'no sound in the output'
assert not bad_runs, 'a run of sound is not the halves at gain %.4f: %s' % (gain, bad_runs)
left, start, origin, end = plays[0]
assert origin == 0, 'the play does not start at the region start (source frame %d)' % origin
assert (end - start) / rate >= 3, 'the play lasted %.2f s' % ((end - start) / rate)
print('heard %.2f s from source frame 0, each half at %.4f of the source' % ((end - start) / rate, gain))
PY
echo "ok ($mode): the saved stereo track heard at fader 60 in a new run"
