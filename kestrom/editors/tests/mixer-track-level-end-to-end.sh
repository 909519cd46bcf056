#!/usr/bin/env bash
# An audio track's level set on its MIDI mixer strip is heard, on a virtual
# X display, bare or (with "openbox" as the second argument) under a window
# manager. "DirectSound" is chosen on the "Audio Driver" page for the
# WAV-file device, a 10 s 440 Hz WAV made by sox is dropped on track 1's
# audio object at bar 1, Window > MIDI Mixer opened and the audio track's
# fader dragged down by 30 pixels (level 90 to 60); the mixer is closed, the
# song saved with File > Save As and played from bar 1 for two bars: the
# WAV-file device's output holds the source from its first frame at gain
# (60 / 90)^2 sample for sample. The saved song played in a new run is heard
# at the same gain until the fader, dragged back up to 90 while the song
# plays, brings it to the source's level, sample for sample.
# Usage: mixer-track-level-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-mixer-track
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"
source "$(dirname "$0")/mixer-knobs.sh"

choose_file_device_driver
make_bars_song
make_tone 10
keep_play_sessions
open_bars_song 8
drop_tone

# The mixer: track 1's audio strip comes first; its fader dragged from
# level 90 to 60.
mixer_fader_down "audio track"
shot mixer
# Closed from the keyboard (the window menu's Close), so that the arrange's
# position line shows again.
xkey "$frame" ctrl+F4
await "the arrange's position line did not show again after the mixer closed" \
  'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 - 2 && x <= l2 + 2))' closed
menu_save_as leveled

# Two bars (4 s at 120) from bar 1.
play_two_bars() {
  focus_frame || fail "no keyboard"
  xkey "$frame" KP_0
  await "the position line did not reach bar 3 while playing" 'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 + 2 * bar))' "$1"
  stop_and_quit
}
play_two_bars played
# Heard at the fader's gain: each run of sound the source scaled by it,
# sample for sample, the first from the source's first frame.
heard_at_60() {
  "$python" - "$work/tone.wav" "$@" <<'PY'
import sys
from play_sessions import check_heard_at_gain

check_heard_at_gain(sys.argv[1], sys.argv[2:], (60 / 90) ** 2, 'fader 60')
PY
}
heard_at_60 "$work"/session-*.wav || fail "the output is not the region at the fader's level"

# A new run of the saved song: the stored level is heard; the fader pushed
# back up to 90 while the song plays is heard at once.
mkdir -p "$work/first-run"
mv "$work"/session-*.wav "$work/first-run/"
rm -f "$work/out.wav"
keep_play_sessions
start "$work/leveled.MSP"
await "the saved song shows no position line at bar 1" 'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 - 2 && x <= l2 + 2))' reopened
xkey "$frame" KP_0
await "the position line did not reach bar 2 while playing" 'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 + bar))' replaying
xkey "$frame" alt+w
xkey "$frame" m
# (The mixer draws its strips one by one: the first fader is looked for
# until the picture shows it.)
fader_at_60() { knobs mixer | sed -n 1p | grep -q "^$ax $((ay + 30))\$"; }
wait_until 10 fader_at_60 ||
  fail "the saved song's audio track fader is at $(knobs mixer | sed -n 1p), not at level 60 ($ax $((ay + 30)))"
xdo "$frame" mousemove "$ax" $((ay + 30)) mousedown 1
for d in 20 10 0; do xdo "$frame" mousemove "$ax" $((ay + d)); done
xdo "$frame" mouseup 1
fader_back() { knobs mixer | sed -n 1p | grep -q "^$ax $ay\$"; }
wait_until 5 fader_back || fail "the audio track's fader did not follow the mouse back to 90: $(knobs mixer | tr '\n' ' ')"
shot mixer-playing
xkey "$frame" ctrl+F4
await "the arrange's position line did not show again while playing" 'x=$(line_x); [[ -n "$x" ]]' closed-playing
stop_and_quit
"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the saved song is not heard at level 60, then at 90 from the fader's move on"
import sys
import numpy as np
from play_sessions import read_source, source_plays

rate, block = 44100, 441
src = read_source(sys.argv[1])
gain = (60 / 90) ** 2
plays, _ = source_plays(np.round(src * gain).astype(np.int32), sys.argv[2:], differences=True)
assert len(plays) == 1, 'not one play: %d' % len(plays)
left, start, origin, end = plays[0]
assert origin == 0, 'the play does not start at the region start (source frame %d)' % origin
# The level of each 10 ms block against the source's.
n = (end - start) // block
ratio = np.array([np.sqrt((left[start + k * block:start + (k + 1) * block] ** 2.0).mean() /
                          (src[k * block:(k + 1) * block] ** 2.0).mean()) for k in range(n)])
louder = np.flatnonzero(ratio > gain + 0.01)
assert len(louder), 'the play stayed at level 60 after the fader moved back to 90'
moved = int(louder[0])
# From where the fader stopped on, the source itself, sample for sample.
a = start + moved * block
diff = np.abs(left[a:end] - src[a - start:end - start])
settled = a + int(np.flatnonzero(diff > 2)[-1]) + 1
print('level 60 (%.4f) for %.2f s from source frame 0 (%.4f..%.4f), the fader moving for %.2f s, '
      'then the source sample for sample for %.2f s' % (gain, moved * block / rate, ratio[:moved].min(),
      ratio[:moved].max(), (settled - a) / rate, (end - settled) / rate))
assert moved * block / rate >= 1.5, 'the level changed %.2f s into the play' % (moved * block / rate)
assert (settled - a) / rate <= 2.0, 'the level took %.2f s to reach 90' % ((settled - a) / rate)
assert (end - settled) / rate >= 0.5, 'level 90 was heard for %.2f s only' % ((end - settled) / rate)
PY
echo "ok ($mode): the audio track heard at fader 60 (gain $(( 3600 * 10000 / 8100 ))e-4) after a save and a new run, at 90 once the fader moved back while playing"
