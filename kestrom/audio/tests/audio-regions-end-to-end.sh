#!/usr/bin/env bash
# Audio regions heard on playback, on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager. "DirectSound" is
# chosen on the "Audio Driver" page (Options > Preferences...), then a song
# with an audio object on track 1 is opened and a 10 s 440 Hz WAV made by
# sox (a quiet sweep under the tone lets its offsets be found) is dropped
# there at bar 1 through the X drag-and-drop protocol. Play until the
# position line passes bar 3 and a half (5 s at 120), click the bar ruler at
# bar 3 while playing, play until the line passes bar 4 and a half, Stop:
# the WAV-file device's output holds the source from its first frame,
# sample for sample (gain 1.0: volume 90, pan 64), no 10 ms block silent,
# its spectrum's peak at 440 Hz; after the locate the audio comes back, sample
# for sample, at the source frame of bar 3 plus the restart's look-ahead,
# within the driver's latency, the look-ahead and one refill.
# Usage: audio-regions-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-regions
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

# The driver: DirectSound on the WAV-file device.
choose_file_device_driver

# The song: an audio object on track 1 (its only notes far right, at bar
# 12), track 2 from bar 1 and track 3 from bar 3 show where the bars are.
make_bars_song
make_tone 10

# The device writes a new file for each time it plays (at its close): a
# copy of each is kept as it appears.
keep_play_sessions
# Track 2's object starts at bar 1, track 3's at bar 3.
open_bars_song 8
(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") > 50 )) || fail "track 1 is not empty at bar 1"
drop_tone
# (A screenshot may catch the line between its erase and its drawing.)
await "the position line is not at bar 1 (bar 1 at $l2)" 'line0=$(line_x); [[ -n "$line0" ]] && ((line0 >= l2 - 2 && line0 <= l2 + 2))'

# Play until the line passes bar 3 and a half, locate to bar 3 by a click
# in the ruler's lower strip above track 1, play on until the line passes
# bar 4 and a half, then Stop.
xkey "$frame" KP_0
await "the position line did not reach bar 3.5 while playing" 'x=$(line_x); (( x >= l2 + 5 * bar / 2 ))' playing
bar3=$((l2 + 2 * bar))
await "no position line before the ruler click" 'before=$(line_x); [[ -n "$before" ]]'
xdo "$frame" mousemove "$bar3" $((t2 - row - 8)) click 1
await "the ruler click did not move the position line back to bar 3 ($bar3, the line at ${before:-?} before)" \
  'x=$(line_x); (( x >= bar3 - 1 && x < before ))' located
await "the position line did not reach bar 4.5 after the locate" 'x=$(line_x); (( x >= l2 + 7 * bar / 2 ))' replaying
stop_and_quit

"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the output does not hold the dropped region as played"
import sys
import numpy as np
from play_sessions import plays_from_start, print_level_and_peak, read_source

rate = 44100
src = read_source(sys.argv[1])
# The runs of sound in the files: 10 ms blocks above -60 dB, each the
# source sample for sample from its first frame to its end.
plays = plays_from_start(src, sys.argv[2:])
left, s1, o1, e1 = plays[0]
played = (e1 - s1) / rate
assert played >= 4.5, 'the play lasted %.2f s' % played
# After the locate to bar 3 (4 s at 120) audio stops at once and comes back
# in step with the song: at the source frame of bar 3 plus the frames the
# device played since the locate (the restart delay and the look-ahead).
# The device plays on for up to two parts of 4096 frames after the stop, so
# the locate lies that much before the end of the first play, and the
# restart's first part can take one more part to be heard.
assert len(plays) == 2, 'not one play before and one after the locate: %d' % len(plays)
_, s2, o2, e2 = plays[1]
since = s2 - e1
print('after the locate: %.2f s from source frame %d, %.2f s after the first play ended '
      '(bar 3 at 176400 plus %d frames)' % ((e2 - s2) / rate, o2, since / rate, o2 - 176400))
assert 0 <= (o2 - 176400) - since <= 3 * 4096 + 441, \
    'the audio came back at source frame %d, %d frames after the first play ended' % (o2, since)
# The bound, measured: the driver stops by playing out its buffer (two
# parts of 4096 frames), two more parts and the part under way before it
# takes a new start; the restart then refills the rings (a few milliseconds,
# given 50 ms) a look-ahead ahead of the song (the engine block's 4048 frames,
# given one growth by half) and the driver's first part starts it.
part, lookahead, refill = 4096, 4048 * 3 // 2, rate // 20
stop = 5 * part
print('silence %d frames (bound %d); back %d frames after the locate (bound %d)' % (
    since, stop - 2 * part + lookahead + refill + part, o2 - 176400, stop + lookahead + refill + part))
assert since <= stop - 2 * part + lookahead + refill + part, \
    'the audio came back %.3f s after the first play ended' % (since / rate)
assert o2 - 176400 <= stop + lookahead + refill + part, 'the audio came back %.3f s after the locate' % ((o2 - 176400) / rate)
assert (e2 - s2) / rate >= 0.5, 'the audio after the locate lasted %.2f s' % ((e2 - s2) / rate)
peak = print_level_and_peak(src, left, rate, s1, e1, played)
assert abs(peak - 440) < 2, peak
PY
echo "ok ($mode)"
