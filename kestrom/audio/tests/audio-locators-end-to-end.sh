#!/usr/bin/env bash
# A cycle whose locators move while it plays over an audio region, on a
# virtual X display, bare or (with "openbox" as the second argument) under a
# window manager. "DirectSound" is chosen on the "Audio Driver" page, a song
# with an audio object on track 1 is opened and a 10 s noise WAV made by sox
# is dropped there at bar 1. The cycle is drawn by a drag in the bar ruler's
# upper strip from bar 2 to bar 5; Play starts at the left locator; early in
# the first turn the range is dragged one bar on, to bar 3 .. bar 6; the
# position line is watched jumping back to bar 3 twice, then Stop. The
# WAV-file device's output holds, frame by frame, the source frame at the
# song position of each output frame: from bar 2 (2 s, frame 88200) on up to
# the new right locator (bar 6, 10 s), then from the new left locator (bar 3,
# 4 s) at each wrap, no frame missing or repeated.
# Usage: audio-locators-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-locators
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
sox -n -r 44100 -b 16 -c 1 "$work/noise.wav" synth 14 whitenoise gain -8 || exit 1
keep_play_sessions
open_bars_song 8
"$dropper" "$frame" $((l2 + 2 - wx)) $((ry - wy)) "$work/noise.wav" || fail "the arrange window did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped

# The cycle: a drag in the ruler's upper strip from the line of bar 2 to the
# line of bar 5 (the position strip lies below it, above track 1).
bar2=$((l2 + bar))
bar3=$((l2 + 2 * bar))
bar4=$((l2 + 3 * bar))
bar5=$((l2 + 4 * bar))
bar6=$((l2 + 5 * bar))
cy=$((t2 - row - 24))
strip_colour() { "$python" "$screen" colour "$work/now.ppm" "$1" "$cy"; }
look || fail "no screenshot"
plain=$(strip_colour $((l2 + 6 * bar + bar / 2)))
xdo "$frame" mousemove $((bar2 + 1)) "$cy" mousedown 1
xdo "$frame" mousemove $((bar3 + 1)) "$cy"
xdo "$frame" mousemove $((bar5 + 1)) "$cy"
xdo "$frame" mouseup 1
await "the ruler shows no cycle from bar 2 to bar 5" \
  '[[ $(strip_colour $((bar2 + bar / 2))) != "$plain" && $(strip_colour $((bar4 + bar / 2))) != "$plain" && $(strip_colour $((bar5 + bar / 2))) == "$plain" ]]' cycle

# Play: the line starts at the left locator. An eighth of a bar in (5.75 s
# before the wrap), the range is dragged from its middle one bar on.
xkey "$frame" KP_0
await "the position line did not pass bar 2 and an eighth" 'x=$(line_x); [[ -n "$x" ]] && ((x >= bar2 + bar / 8 && x < bar3))' playing
xdo "$frame" mousemove $((bar3 + bar / 2)) "$cy" mousedown 1
xdo "$frame" mousemove "$bar4" "$cy"
xdo "$frame" mousemove $((bar4 + bar / 2)) "$cy"
xdo "$frame" mouseup 1
await "the ruler does not show the cycle moved to bar 3 .. bar 6" \
  '[[ $(strip_colour $((bar2 + bar / 2))) == "$plain" && $(strip_colour $((bar5 + bar / 2))) != "$plain" && $(strip_colour $((bar6 + bar / 2))) == "$plain" ]]' moved
# The line runs on to bar 6 and jumps back to bar 3; after the second jump,
# Stop.
jumps=0
last=""
counted() {
  local x
  x=$(line_x)
  [[ -n "$x" ]] || return 1
  ((x >= bar2 - 2 && x <= bar6 + 2)) || fail "the position line left the cycle: at $x (bar 2 at $bar2, bar 6 at $bar6)"
  if [[ -n "$last" ]] && ((x < last - bar / 2)); then
    # (Past the old right locator: the screenshots come too far apart to
    # catch it near the new one.)
    ((last > bar5 && x >= bar3 - 2 && x < bar4)) || fail "the line jumped from $last to $x (bar 3 at $bar3, bar 5 at $bar5)"
    jumps=$((jumps + 1))
  fi
  last=$x
  ((jumps >= want))
}
want=1
await "the position line did not jump back to bar 3" counted cycling
want=2
await "the position line did not jump back to bar 3 a second time" counted
xkey "$frame" Return
await "the position line did not stop" 'x=$(line_x); [[ -n "$x" && "$x" == "${stopped:-}" ]] || { stopped=$x; false; }'
quit
wait_file "$work/out.wav" || fail "the WAV-file device wrote no file"
last_kept() { cmp -s "$work/out.wav" "$(ls "$work"/session-*.wav | tail -1)"; }
wait_until 5 last_kept || fail "the last file the device wrote was not kept"
kill $keeper 2>/dev/null

"$python" - "$work/noise.wav" "$work"/session-*.wav <<'PY' || fail "the output is not the cycle of the region as the song played it"
import sys, wave
import numpy as np

def read(path):
    with wave.open(path) as w:
        assert w.getsampwidth() == 2, path
        rate, n = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.int64)
    return rate, data.reshape(-1, n)

_, src = read(sys.argv[1])
src = src[:, 0]
# The one play: the session that holds sound.
played = []
for path in sys.argv[2:]:
    rate, out = read(path)
    if np.any(out):
        played.append((path, rate, out))
assert len(played) == 1, 'not one play with sound: %s' % [p for p, _, _ in played]
path, rate, out = played[0]
assert rate == 44100, rate
left = out[:, 0]
for c in range(1, out.shape[1]):
    assert np.array_equal(out[:, c], left), 'channel %d differs from the left one' % c
# At 120 bpm: the first turn from bar 2 (2 s) to the moved right locator at
# bar 6 (10 s), every later one from bar 3 (4 s) to bar 6.
start, first_end, cycle_start, cycle_length = 2 * rate, 10 * rate, 4 * rate, 6 * rate
loud = np.flatnonzero(np.abs(left) > 0)
assert len(loud), 'no sound in the output'
# (A source that begins with zero samples begins that much earlier.)
first = int(loud[0]) - int(np.flatnonzero(src[start:])[0])
# From the first frame of sound on, output frame first + k is the source
# frame at the song position k frames after the start at the left locator.
k = np.arange(len(left) - first)
song = start + k
later = song >= first_end
song[later] = cycle_start + (song[later] - first_end) % cycle_length
want = src[song]
got = left[first:]
# The device plays on for up to two parts of 4096 frames after Stop: sound
# ends with the source, then silence.
heard = np.flatnonzero(got != 0)
end = int(heard[-1]) + 1
wrong = np.flatnonzero(got[:end] != want[:end])
print('sound from output frame %d for %d frames (%.2f turns after the first); %d frames differ from the song position\'s source frame'
      % (first, end, (end - (first_end - start)) / cycle_length, len(wrong)))
if len(wrong):
    at = int(wrong[0])
    piece = got[at:at + 4096]
    hits = [f for f in range(len(src) - len(piece)) if np.array_equal(src[f:f + len(piece)], piece)][:1]
    print('first wrong at %d frames after the start (song frame %d wanted); there it holds source frame %s'
          % (at, song[at], hits))
assert not len(wrong)
assert not np.any(got[end:]), 'sound after the end of the play'
assert end >= first_end - start + cycle_length + rate // 10, 'fewer than two wraps were heard: %d frames' % end
PY
echo "ok ($mode)"
