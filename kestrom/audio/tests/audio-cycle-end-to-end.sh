#!/usr/bin/env bash
# A cycle played over an audio region, on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager. "DirectSound" is
# chosen on the "Audio Driver" page, a song with an audio object on track 1
# is opened and a 10 s noise WAV made by sox is dropped there at bar 1. The
# cycle is drawn by a drag in the bar ruler's upper strip from bar 2 to bar
# 3; Play starts at the left locator; the position line is watched jumping
# back to bar 2 at least twice, then Stop. The WAV-file device's output holds,
# frame by frame, the source frame at the song position of each output
# frame: from bar 2 (2 s, frame 88200) on, back to it at each wrap, no frame
# missing or repeated.
# Usage: audio-cycle-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-cycle
source "$(dirname "$0")/regions-session.sh"

export HOST_AUDIO_OUT="$work/setup.wav"
start
open_driver_page
choose_directsound
quit

# An audio object on track 1 (its only notes far right, at bar 12); track
# 2 from bar 1 and track 3 from bar 3 show where the bars are.
"$python" - "$work/bars.mid" <<'PY' || exit 1
import sys, mido
mid = mido.MidiFile(type=1, ticks_per_beat=480)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
mid.tracks.append(tempo)
for name, start, note in (('Audio', 11 * 1920, 60), ('One', 0, 62), ('Three', 2 * 1920, 64)):
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('track_name', name=name, time=0))
    t.append(mido.Message('note_on', channel=0, note=note, velocity=90, time=start))
    t.append(mido.Message('note_off', channel=0, note=note, velocity=0, time=480))
    mid.tracks.append(t)
mid.save(sys.argv[1])
PY
"$songtool" audio-track "$work/bars.mid" "$work/audio.MSP" >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }
sox -n -r 44100 -b 16 -c 1 "$work/noise.wav" synth 10 whitenoise gain -8 || exit 1

# The device writes a new file each time it plays (at its close): a copy of
# each is kept as it appears.
export HOST_AUDIO_OUT="$work/out.wav"
keep_sessions() {
  local last="" stamp n=0
  while :; do
    stamp=$(stat -c %.9Y "$work/out.wav" 2>/dev/null) || stamp=""
    if [[ -n "$stamp" && "$stamp" != "$last" ]]; then
      last=$stamp
      n=$((n + 1))
      cp "$work/out.wav" "$work/session-$(printf %03d $n).wav"
    fi
    read -r -t 0.005 <> <(:) 2>/dev/null
  done
}
keep_sessions &
keeper=$!
trap 'kill $keeper 2>/dev/null; session_end' EXIT
start "$work/audio.MSP"
three_rows() {
  grep '^box ' "$work/now.txt" | sort -k2n >"$work/boxes.txt"
  [[ $(wc -l <"$work/boxes.txt") -ge 2 ]]
}
await "the arrange window does not show the song's objects" three_rows opened
read -r _ l2 t2 r2 b2 _ < <(sed -n 1p "$work/boxes.txt")
read -r _ l3 t3 r3 b3 _ < <(awk -v t="$t2" '$3 > t + 2' "$work/boxes.txt" | sort -k3n | head -1)
[[ -n "${l3:-}" ]] || fail "no object below track 2's: $(cat "$work/boxes.txt")"
bar=$(((l3 - l2) / 2))
row=$((t3 - t2))
((bar >= 8 && row >= 8)) || fail "the objects are not two bars and a row apart: $(cat "$work/boxes.txt")"
ry=$((t2 - row + (b2 - t2) / 2))
window_origin "$frame" || fail "the main window has no place on the screen"
"$dropper" "$frame" $((l2 + 2 - wx)) $((ry - wy)) "$work/noise.wav" || fail "the arrange window did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped

# The cycle: a drag in the ruler's upper strip from the line of bar 2 to the
# line of bar 3 (the position strip lies below it, above track 1).
bar2=$((l2 + bar))
bar3=$((l2 + 2 * bar))
cy=$((t2 - row - 24))
strip_colour() { "$python" "$screen" colour "$work/now.ppm" "$1" "$cy"; }
look || fail "no screenshot"
plain=$(strip_colour $((l2 + 3 * bar + bar / 2)))
xdo "$frame" mousemove $((bar2 + 1)) "$cy" mousedown 1
xdo "$frame" mousemove $((bar2 + bar / 2)) "$cy"
xdo "$frame" mousemove $((bar3 + 1)) "$cy"
xdo "$frame" mouseup 1
await "the ruler shows no cycle from bar 2 to bar 3" \
  '[[ $(strip_colour $((bar2 + bar / 2))) != "$plain" && $(strip_colour $((l2 + 3 * bar + bar / 2))) == "$plain" ]]' cycle
line0=$(line_x)

# Play: the line starts at the left locator and jumps back to it at the
# right one; after the second jump, Stop.
xkey "$frame" KP_0
jumps=0
last=""
counted() {
  local x
  x=$(line_x)
  [[ -n "$x" ]] || return 1
  ((x >= bar2 - 2 && x <= bar3 + 2)) || fail "the position line left the cycle: at $x (bar 2 at $bar2, bar 3 at $bar3)"
  [[ -n "$last" ]] && ((x < last - bar / 2)) && jumps=$((jumps + 1))
  last=$x
  ((jumps >= 2))
}
await "the position line did not jump back to bar 2 twice" counted cycling
xkey "$frame" Return
await "the position line did not stop" 'x=$(line_x); [[ "$x" == "${stopped:-}" ]] || { stopped=$x; false; }'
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
# The cycle's frames at 120 bpm: bar 2 .. bar 3.
cycle_start, cycle_length = 2 * rate, 2 * rate
loud = np.flatnonzero(np.abs(left) > 0)
assert len(loud), 'no sound in the output'
# (A source that begins with zero samples begins that much earlier.)
first = int(loud[0]) - int(np.flatnonzero(src[cycle_start:])[0])
# From the first frame of sound on, output frame first + k is the source
# frame at the song position k frames after the start at the left locator.
k = np.arange(len(left) - first)
want = src[cycle_start + k % cycle_length]
got = left[first:]
# The device plays on for up to two parts of 4096 frames after Stop: sound
# ends with the source, then silence.
heard = np.flatnonzero(got != 0)
end = int(heard[-1]) + 1
wrong = np.flatnonzero(got[:end] != want[:end])
print('sound from output frame %d for %d frames (%.2f cycles); %d frames differ from the song position\'s source frame'
      % (first, end, end / cycle_length, len(wrong)))
if len(wrong):
    at = int(wrong[0])
    piece = got[at:at + 4096]
    hits = [f for f in range(len(src) - len(piece)) if np.array_equal(src[f:f + len(piece)], piece)][:1]
    print('first wrong at %d frames after the start (pass %d, cycle frame %d); there it holds source frame %s'
          % (at, at // cycle_length, at % cycle_length, hits))
assert not len(wrong)
assert not np.any(got[end:]), 'sound after the end of the play'
assert end >= 2 * cycle_length + rate // 10, 'fewer than two wraps were heard: %d frames' % end
PY
echo "ok ($mode)"
