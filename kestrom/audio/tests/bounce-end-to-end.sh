#!/usr/bin/env bash
# Bounce to disk and the digital mixdown, on a virtual X display, bare or
# (with "openbox" as the second argument) under a window manager. With
# "DirectSound" chosen on the "Audio Driver" page, a song with audio objects
# on tracks 1 and 2 gets two WAVs made by sox dropped on it: a 5 s falling
# sweep on track 1 at bar 1, a 4 s rising sweep on track 2 at bar 3.
# Audio > Bounce... opens the bounce window of the first output pair over
# the regions' bars 1 to 5; its Bounce button asks for a file name and plays
# the song: the WAV written holds, sample for sample, the sum numpy makes of
# the two sources at their places (gain 1.0: volume 90, pan 64) over 8 s,
# the window closes by itself at the end. Then both regions selected and
# Functions > Digital Mixdown answered "Mono" give one new file beside the
# sources, " mixed" after the first region's name, that holds the same sum;
# Edit > Undo of it asks whether that file leaves the disk: Delete takes it
# away, the sources stay and the two regions come back.
# Usage: bounce-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-bounce
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
# Audio objects on tracks 1 and 2 (their notes far right, at bar 12);
# track 3 from bar 1 and track 4 from bar 3 show where the bars are.
make_bars_song two
mkdir -p "$work/sources" "$work/bounced"
sox -n -r 44100 -b 16 -c 1 "$work/sources/Falling.wav" synth 5 sine 3000:200 gain -9 || exit 1
sox -n -r 44100 -b 16 -c 1 "$work/sources/Rising.wav" synth 4 sine 150:2500 gain -9 || exit 1

export HOST_AUDIO_OUT="$work/out.wav"
start "$work/audio.MSP"
# Track 3's object starts at bar 1, track 4's at bar 3.
two_boxes() {
  grep '^box ' "$work/now.txt" | sort -k2n >"$work/boxes.txt"
  [[ $(wc -l <"$work/boxes.txt") -ge 2 ]]
}
await "the arrange window does not show the song's objects" two_boxes opened
read -r _ l3 t3 r3 b3 _ < <(sed -n 1p "$work/boxes.txt")
read -r _ l4 t4 r4 b4 _ < <(awk -v t="$t3" '$3 > t + 2' "$work/boxes.txt" | sort -k3n | head -1)
[[ -n "${l4:-}" ]] || fail "no object below track 3's: $(cat "$work/boxes.txt")"
bar=$(((l4 - l3) / 2))
row=$((t4 - t3))
((bar >= 8 && row >= 8)) || fail "the objects are not two bars and a row apart: $(cat "$work/boxes.txt")"
y1=$((t3 - 2 * row + (b3 - t3) / 2))
y2=$((t3 - row + (b3 - t3) / 2))
window_origin "$frame" || fail "the main window has no place on the screen"
"$dropper" "$frame" $((l3 + 2 - wx)) $((y1 - wy)) "$work/sources/Falling.wav" || fail "track 1 did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l3 + 3)) $((l3 + bar - 3)) "$y1") < 20 ))' dropped1
"$dropper" "$frame" $((l3 + 2 * bar + 2 - wx)) $((y2 - wy)) "$work/sources/Rising.wav" ||
  fail "track 2 did not take the drop"
await "no region on track 2 from bar 3" \
  '(( $(background_share $((l3 + 2 * bar + 3)) $((l3 + 3 * bar - 3)) "$y2") < 20 ))' dropped2
(( $(background_share $((l3 + 3)) $((l3 + bar - 3)) "$y2") > 50 )) || fail "track 2 is not empty at bar 1"

# Audio > Bounce... (the menu's third item): the window of "Output 1-2".
focus_frame || fail "no keyboard"
xdotool mousemove --window "$frame" 86 9 click 1
wait_until 5 menu_shown || fail "the Audio menu did not open"
settle "$frame"
xdo "$frame" mousemove --window "$frame" 110 $((31 + 2 * 17)) click 1
# The bounce window in the frame's picture: its active caption (a run of
# 200 pixels of one blue), below it the grey client area; "left top right
# bottom" of the client area.
bounce_client() {
  "$python" - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
grey = (0xD8, 0xD8, 0xD8)
def blue(c):
    return c[2] > c[0] + 60 and c[2] > 100
for y in range(p.h):
    x = 0
    while x < p.w - 200:
        c = p.at(x, y)
        if not blue(c) or any(p.at(x + i, y) != c for i in range(0, 200, 7)):
            x += 1
            continue
        # Down to the client area, then its edges.
        top = next((t for t in range(y, min(p.h, y + 40)) if p.at(x + 20, t) == grey), None)
        if top is None:
            x += 200
            continue
        left = x + 20
        while left > 0 and p.at(left - 1, top + 2) == grey:
            left -= 1
        right = x + 20
        while right < p.w and p.at(right, top + 2) == grey:
            right += 1
        bottom = top
        while bottom < p.h and p.at(left + 2, bottom) == grey:
            bottom += 1
        print(left, top, right, bottom)
        sys.exit(0)
sys.exit(1)
PY
}
window_open() { bounce_client >"$work/client.txt"; }
wait_until 10 window_open || fail "Audio > Bounce... showed no bounce window"
read -r cx cy cr cb <"$work/client.txt"
look bounce-window || fail "no screenshot"
echo "bounce window client area: $cx $cy $cr $cb"
((cr - cx >= 280 && cb - cy >= 100)) || fail "the bounce window's client area is $((cr - cx)) by $((cb - cy))"
"$python" - "$HOST_DISPLAY_DUMP/$frame.ppm" $cx $((cy + 54)) "$helpers" <<'PY' || fail "the bounce window shows no info line"
import sys
sys.path.insert(0, sys.argv[4])
from shown_picture import Picture
p = Picture(sys.argv[1])
x, y = int(sys.argv[2]), int(sys.argv[3])
ink = sum(1 for i in range(10, 280) for j in range(-2, 14) if max(p.at(x + i, y + j)) < 90)
assert ink > 150, 'the info line has %d black pixels' % ink
PY
window_origin "$frame" || fail "no frame origin"

# Bounce: the save dialog takes the name, then the song plays the range.
xdo "$frame" mousemove $((wx + cr - 45)) $((wy + cb - 16)) click 1
dialog=$(find_window "^Bounce$")
[[ -n "$dialog" ]] || fail "the Bounce button showed no save dialog"
click_control "$dialog" 1152 || fail "the save dialog has no name field"
xkey "$dialog" ctrl+a
xtype "$dialog" "$work/bounced/Mix"
click_control "$dialog" 1 || fail "the save dialog has no Save button"
bounced="$work/bounced/Mix.wav"
wait_file "$bounced" || fail "no $bounced"
await "the song did not play while bouncing" 'x=$(line_x); (( x > l3 + bar ))' bouncing
window_gone() { ! bounce_client >/dev/null; }
wait_until 30 window_gone || fail "the bounce window did not close at the end of the range"
look bounced || fail "no screenshot"

"$python" - "$work/sources/Falling.wav" "$work/sources/Rising.wav" "$bounced" <<'PY' || fail "the bounce does not hold the two regions' sum"
import sys, wave
import numpy as np
def read(path):
    with wave.open(path) as w:
        assert w.getsampwidth() == 2, path
        return w.getframerate(), w.getnchannels(), np.frombuffer(w.readframes(w.getnframes()), '<i2').astype(np.int64)
_, _, a = read(sys.argv[1])
_, _, b = read(sys.argv[2])
rate, channels, out = read(sys.argv[3])
assert rate == 44100, rate
out = out.reshape(-1, channels)
print('bounce: %d frames, %d channels' % out.shape)
assert out.shape[0] == 8 * 44100, 'the bounce holds %d frames, not bars 1 to 5 (352800)' % out.shape[0]
want = np.zeros(8 * 44100, np.int64)
want[:len(a)] += a
want[4 * 44100:4 * 44100 + len(b)] += b
want = np.clip(want, -32768, 32767)
for c in range(channels):
    diff = np.abs(out[:, c] - want)
    print('channel %d: largest difference %d, at frame %d' % (c, diff.max(), int(np.argmax(diff))))
    assert diff.max() <= 1, 'channel %d is not the sum from frame %d on' % (c, int(np.flatnonzero(diff > 1)[0]))
PY

# Digital mixdown: both regions selected (a click on the first, shift and
# a click on the second), Functions > Digital Mixdown, "Mono".
focus_frame || fail "no keyboard"
xdo "$frame" mousemove $((l3 + bar)) "$y1" click 1
xdo "$frame" keydown shift mousemove $((l3 + 5 * bar / 2)) "$y2" click 1 keyup shift
settle "$frame"
xdo "$frame" key alt+u
wait_until 5 menu_shown || fail "the Functions menu did not open"
xdo "$frame" key Up
settle "$frame"
xdo "$frame" key Return
question=$(second_window "$frame")
[[ -n "$question" ]] || fail "Digital Mixdown asked nothing"
look question || fail "no screenshot"
xkey "$question" Return
mixed() { ls "$work"/sources/"Falling mixed.wav" >/dev/null 2>&1; }
wait_until 20 mixed || fail "the mixdown made no file beside the sources: $(ls "$work/sources")"
await "the two regions did not become one object on track 1" \
  '(( $(background_share $((l3 + 2 * bar + 3)) $((l3 + 3 * bar - 3)) "$y2") > 50 ))' mixeddown
"$python" - "$work/bounced/Mix.wav" "$work/sources/Falling mixed.wav" <<'PY' || fail "the mixdown is not the sum"
import sys, wave
import numpy as np
def read(path):
    with wave.open(path) as w:
        return w.getnchannels(), np.frombuffer(w.readframes(w.getnframes()), '<i2').astype(np.int64)
c, bounce = read(sys.argv[1])
m, mix = read(sys.argv[2])
assert m == 1, m
bounce = bounce.reshape(-1, c)[:, 0]
print('mixdown: %d frames' % len(mix))
assert len(mix) == 8 * 44100, len(mix)
diff = np.abs(mix - bounce)
assert diff.max() <= 1, 'the mixdown differs from the bounce by %d at frame %d' % (diff.max(), int(np.argmax(diff)))
PY

# Edit > Undo (Control-Z) of the mixdown, confirmed: the program asks
# whether the mixdown's file goes from the disk too; Delete takes it (and
# its overview) away and the two regions play again.
undo_mixdown() {
  focus_frame || fail "no keyboard"
  xkey "$frame" ctrl+z
  local question undo
  question=$(second_window "$frame")
  [[ -n "$question" ]] || fail "Undo asked nothing"
  wait_until 5 shows "$question" Button "Undo"
  undo=$(awk '$1 == "control" && $3 == "Button" && $NF == "Undo" {print $2; exit}' "$HOST_DISPLAY_DUMP/$question.txt")
  [[ -n "$undo" ]] || fail "the undo question has no Undo button: $(cat "$HOST_DISPLAY_DUMP/$question.txt")"
  click_control "$question" "$undo" || fail "the Undo button could not be clicked"
}
undo_mixdown
asked_delete() {
  deleteq=$(second_window "$frame") && [[ -n "$deleteq" ]] && shows "$deleteq" Button "Delete" && shows "$deleteq" Button "Keep"
}
wait_until 10 asked_delete || fail "undoing the mixdown did not ask about its files: $(shown_windows)"
grep -q 'Delete Mixdown-Audiofiles?' "$HOST_DISPLAY_DUMP/$deleteq.txt" ||
  fail "the question is not the mixdown's: $(cat "$HOST_DISPLAY_DUMP/$deleteq.txt")"
look delete-question || fail "no screenshot"
del=$(awk '$1 == "control" && $3 == "Button" && $NF == "Delete" {print $2; exit}' "$HOST_DISPLAY_DUMP/$deleteq.txt")
click_control "$deleteq" "$del" || fail "the Delete button could not be clicked"
gone() { ! ls "$work"/sources/"Falling mixed".* >/dev/null 2>&1; }
wait_until 20 gone || { look after-delete; fail "the mixdown's files are still on the disk: $(ls "$work/sources" | tr '\n' ' ')"; }
[[ -f "$work/sources/Falling.wav" && -f "$work/sources/Rising.wav" ]] || fail "a source went too: $(ls "$work/sources")"
await "the undo did not bring track 2's region back at bar 3" \
  '(( $(background_share $((l3 + 2 * bar + 3)) $((l3 + 3 * bar - 3)) "$y2") < 20 ))' unmixed
echo "undo of the mixdown: its file deleted on request, the sources left: $(ls "$work/sources" | tr '\n' ' ')"
quit
echo "PASS ($mode)"
