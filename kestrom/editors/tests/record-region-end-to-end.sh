#!/usr/bin/env bash
# An audio recording region made with the mouse, on a virtual X display,
# bare or (with "openbox" as the second argument) under a window manager.
# The bars song (an audio object on track 1, MIDI tracks 2 and 3) opens; the
# pencil (the right button) with Shift on track 1 at bar 5 launches an empty
# recording region there: a box of one bar where the row was empty. The
# same click on MIDI track 2 shows "Please select an Audio Track in an
# Arrange Window." and leaves the track empty. Edit > Undo ("Undo Insert?")
# takes the region away, the click makes it again, and the song saved with
# File > Save As holds it on track 1 at bar 5 with no file (saved twice, the
# same bytes). Then the region is made on track 1 at bar 1, where the song
# stands, track 1 is armed by its record button (the record path asked for:
# "Take"), Record (keypad *) runs for about 3 s of the WAV-file device's
# time and Stop (Enter) ends it: saved again, the take lies in that region,
# the only region of track 1 at bar 1, and holds the WAV-file input
# device's samples.
# Usage: record-region-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-record-region
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"
source "$(dirname "$0")/../../audio/tests/record-buttons.sh"

choose_file_device_driver
make_bars_song
# 60 s of noise for the input device, the same on both channels.
export HOST_AUDIO_IN="$work/in.wav" HOST_AUDIO_OUT="$work/out.wav"
"$python" - "$work/in.wav" <<'PY' || exit 1
import sys, wave, numpy as np
d = np.random.default_rng(70).integers(-20000, 20000, size=60 * 44100, dtype=np.int16)
w = wave.open(sys.argv[1], 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(np.repeat(d, 2).astype('<i2').tobytes()); w.close()
PY
open_bars_song 8

# The share of the row's background over bar B (1..) of track 1's row, a
# few pixels inside the bar.
bar_free() { background_share $((l2 + ($1 - 1) * bar + 4)) $((l2 + $1 * bar - 4)) "${2:-$ry}"; }
t2y=$(( (t2 + b2) / 2 ))
(( $(bar_free 5) > 90 && $(bar_free 6) > 90 )) || fail "track 1 is not empty at bars 5 and 6 before the click"
(( $(bar_free 6 "$t2y") > 90 )) || fail "track 2 is not empty at bar 6 before the click"
# The pencil with Shift at a point of the arrange (screen coordinates).
shift_pencil() {
  focus_frame || fail "the frame did not get the keyboard"
  xdo "$frame" mousemove $(( $1 )) $(( $2 )) keydown shift click 3 keyup shift
}
shift_pencil $((l2 + 4 * bar + 3)) "$ry"
await "no recording region of one bar on track 1 at bar 5" \
  '(( $(bar_free 5) < 20 && $(bar_free 6) > 90 ))' made
# On MIDI track 2: the alert, and nothing made.
audio_track_alert() {
  local f w
  for f in "$HOST_DISPLAY_DUMP"/*.txt; do
    w=$(basename "$f" .txt)
    [[ "$w" == "$frame" ]] && continue
    # The alert's text wraps at its width.
    viewable "$w" && shows "$w" Static "Please select an Audio Track in an" && shows "$w" Static "Arrange Window." &&
      { echo "$w"; return 0; }
  done
  return 1
}
shift_pencil $((l2 + 5 * bar + 3)) "$t2y"
wait_until 10 audio_track_alert >/dev/null || fail "the Shift click on MIDI track 2 showed no alert"
alert=$(audio_track_alert)
look alert
xkey "$alert" Return
wait_gone "$alert" || fail "the alert stayed after Cancel"
await "the alert's click changed track 2" '(( $(bar_free 6 "$t2y") > 90 && $(bar_free 5) < 20 ))' after-alert
# Edit > Undo (ctrl+z), confirmed in its question "Undo Insert?", takes it
# away; made again.
focus_frame || fail "no keyboard"
xkey "$frame" ctrl+z
question=$(second_window "$frame")
[[ -n "$question" ]] || fail "Undo asked nothing"
wait_until 5 shows "$question" Button "Undo" || fail "the undo question has no Undo button"
grep -q "Static .*Undo Insert?$" "$HOST_DISPLAY_DUMP/$question.txt" || fail "the undo question is not \"Undo Insert?\""
look undo-question
undo=$(awk '$1 == "control" && $3 == "Button" && $NF == "Undo" {print $2; exit}' "$HOST_DISPLAY_DUMP/$question.txt")
[[ -n "$undo" ]] || fail "the undo question has no Undo button"
click_control "$question" "$undo" || fail "the Undo button could not be clicked"
await "Undo did not take the recording region away" '(( $(bar_free 5) > 90 ))' undone
shift_pencil $((l2 + 4 * bar + 3)) "$ry"
await "the click after Undo made no recording region" '(( $(bar_free 5) < 20 ))' made-again

menu_save_as made
# Saved twice: the same bytes.
menu_save_as made-again
cmp -s "$work/made.MSP" "$work/made-again.MSP" || fail "two saves of the song differ"
"$songtool" regions "$work/made.MSP" >"$work/made.txt" 2>&1 || { cat "$work/made.txt"; fail "the saved song does not open"; }
cat "$work/made.txt"
[[ "$(cat "$work/made.txt")" == "region track 1 bar 5 beat 1 tick 0 file - frames -1 start -1 length -1" ]] ||
  fail "the saved song does not hold the one empty recording region on track 1 at bar 5"

# A recording into a region at the record start: made at bar 1, where the
# song stands.
(( $(bar_free 1) > 90 )) || fail "track 1 is not empty at bar 1"
shift_pencil $((l2 + 3)) "$ry"
await "no recording region on track 1 at bar 1" '(( $(bar_free 1) < 20 ))' at-bar-1
# Track 1 armed by its record button, which asks for the record path.
arm_first_track Take
# About 3 s of the output device's time.
output_playing
record_for 3 40
await "the take does not show in the region at bar 1" '(( $(bar_free 1) < 20 ))' recorded
menu_save_as recorded
quit
"$songtool" regions "$work/recorded.MSP" >"$work/recorded.txt" 2>&1 ||
  { cat "$work/recorded.txt"; fail "the song saved after recording does not open"; }
cat "$work/recorded.txt"
take=$(find "$work" -name 'Take-01.wav' | head -1)
[[ -n "$take" ]] || fail "no take Take-01.wav: $(find "$work" -name 'Take*')"
"$python" - "$work/in.wav" "$take" "$work/recorded.txt" <<'PY' || fail "the take is not in the region at bar 1"
import sys, wave, numpy as np
def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), '<i2').reshape(-1, w.getnchannels())[:, 0]
inp, take = read(sys.argv[1]), read(sys.argv[2])
lines = [l for l in open(sys.argv[3]).read().split('\n') if l]
track1 = [l for l in lines if l.startswith('region track 1 ')]
want = 'region track 1 bar 1 beat 1 tick 0 file Take-01 frames %d start 0 length %d' % (len(take), len(take))
assert want in track1, (want, lines)
assert len([l for l in track1 if ' bar 1 ' in l]) == 1, ('more than one region at bar 1', track1)
assert 'region track 1 bar 5 beat 1 tick 0 file - frames -1 start -1 length -1' in track1, track1
assert 2 * 44100 <= len(take) <= 30 * 44100, len(take)
head = take[:64]
hits = [int(i) for i in np.flatnonzero(inp == head[0]) if i + len(take) <= len(inp) and (inp[i:i + 64] == head).all()]
assert len(hits) == 1, ('the take does not start in the input', hits[:3])
o = hits[0]
assert (inp[o:o + len(take)] == take).all(), 'the take differs from the input'
print('the take of %d frames equals the input from frame %d, in the region at bar 1' % (len(take), o))
PY
echo "record region end to end ($mode): passed"
