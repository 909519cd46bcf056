#!/usr/bin/env bash
# Audio recorded twice, on a virtual X display bare or (with "openbox" as
# the second argument) under a window manager. The driver is chosen on the
# "Audio Driver" page (the "PC AV" box and "DirectSound", as the driver run
# does); after a restart a song is opened whose tracks 1 and 2 play mono
# track objects on input channels 1 and 2 and whose track 3 plays one that
# records the stereo pair of both; the WAV-file input device plays a stereo
# noise made by numpy. Track 1's record button asks for the record path
# (the save dialog: the base name "Take"); track 2 is armed by its audio
# strip's record button in the MIDI mixer, at once; Record (keypad *) for
# about 10 s of the output device's time, Stop (Enter). Then the record
# button of track 3's audio strip arms the pair, which takes both channels
# from tracks 1 and 2; Record for about 5 s, Stop; File > Save As. Takes 1 and 2 hold exactly
# the file's left and right channel from the same frame on, the pair's take
# both channels, interleaved, from a later frame; the saved song has the
# first takes on tracks 1 and 2 at bar 1 over their length and the pair's
# on track 3.
# On the way, Audio > Set Audio Record Path ... shows the path and switches
# "Pre-Allocate Recording Files" on; the base name and the option are kept
# in the preferences after quitting.
# Usage: audio-record-end-to-end.sh KESTROM MODE SONG-AUDIO
# Exits 77 (skipped) when Xvfb, xdotool, sox, numpy or mido is missing.
set -u
shots=kestrom-record
source "$(dirname "$0")/record-opening.sh"
"$songtool" audio-objects "$work/two.mid" "$work/record.MSP" 0:0 1:0 0:1 >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }

# The DirectSound driver chosen, then the song: the driver runs, the track
# list shows the three audio tracks.
directsound_then_song "$work/record.MSP"
three_rows() { [[ $(record_buttons 2>/dev/null | wc -l) -ge 3 ]]; }
wait_until 20 three_rows || fail "the track list shows no three record buttons: $(record_buttons)"
shot "song-opened"
read -r r1x r1y < <(record_buttons | sed -n 1p)
read -r r2x r2y < <(record_buttons | sed -n 2p)
read -r r3x r3y < <(record_buttons | sed -n 3p)
window_origin "$frame" || fail "no frame origin"
# Track 1: no record path yet, the question comes.
xdo "$frame" mousemove $((wx + r1x)) $((wy + r1y)) click 1
dialog=$(find_window "Recording. Save as:")
[[ -n "$dialog" ]] || fail "arming track 1 asked for no record path"
shot "path-question"
click_control "$dialog" 1152 || fail "the path question has no name field"
xkey "$dialog" alt+n
xtype "$dialog" "Take"
shows "$dialog" Edit "Take" || fail "the path question does not show the name typed"
click_control "$dialog" 1 || fail "the path question has no Save button"
wait_gone "$dialog" || fail "the path question stayed"
wait_until 10 lit "$r1x" "$r1y" || fail "track 1's record button is not lit after arming"
# Track 2 from its audio strip in the MIDI mixer (Windows > MIDI Mixer):
# each audio strip has a record button below its name.
mixer_buttons() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
inks = {(0x60, 0x60, 0x60): 'off', (0xE0, 0x20, 0x20): 'on'}
for y in range(1, p.h - 17):
    for x in range(1, p.w - 24):
        c = p.at(x, y)
        if c not in inks or p.at(x - 1, y) == c or p.at(x + 24, y) == c:
            continue
        if all(p.at(x + i, y) == c and p.at(x + i, y + 16) == c for i in range(24)) and \
                all(p.at(x, y + j) == c and p.at(x + 23, y + j) == c for j in range(17)):
            print(x + 12, y + 8, inks[c])
PY
}
focus_frame || fail "no keyboard"
xkey "$frame" alt+w
xkey "$frame" m
two_strips() { [[ $(mixer_buttons 2>/dev/null | wc -l) -ge 2 ]]; }
wait_until 10 two_strips || fail "the MIDI mixer shows no two audio strips with record buttons: $(mixer_buttons)"
shot "mixer"
[[ "$(mixer_buttons | sort -n | awk 'NR == 1 {print $3}')" == on ]] || fail "the mixer does not show track 1 armed"
read -r m2x m2y _ < <(mixer_buttons | sort -n | sed -n 2p)
window_origin "$frame" || fail "no frame origin"
xdo "$frame" mousemove $((wx + m2x)) $((wy + m2y)) click 1
both_on() { [[ $(mixer_buttons 2>/dev/null | awk '$3 == "on"' | wc -l) -ge 2 ]]; }
wait_until 10 both_on || fail "the mixer's record button did not arm track 2: $(mixer_buttons)"
shot "armed"

# The record path window from the Audio menu: it shows the global path;
# "Pre-Allocate Recording Files" is switched on there.
focus_frame || fail "no keyboard"
xdotool mousemove --window "$frame" 86 9 click 1
wait_until 5 menu_shown || fail "the Audio menu did not open"
settle "$frame"
xdo "$frame" mousemove --window "$frame" 110 $((31 + 17)) click 1
# The window lies in the frame: its two check boxes, 20 pixels apart.
# "x y filled" of the upper box: 14-pixel black squares, white inside.
option_boxes() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
black, white = (0, 0, 0), (255, 255, 255)
def square(x, y):
    return all(p.at(x + i, y) == black and p.at(x + i, y + 13) == black for i in range(14)) and \
        all(p.at(x, y + j) == black and p.at(x + 13, y + j) == black for j in range(14)) and \
        p.at(x + 1, y + 1) == white and p.at(x - 1, y + 1) != black and p.at(x + 14, y + 1) != black
found = [(x, y) for y in range(1, p.h - 40) for x in range(1, p.w - 15) if p.at(x, y) == black and square(x, y)]
for x, y in found:
    if (x, y + 20) in found:
        print(x, y, int(p.at(x + 7, y + 7) == black))
        break
PY
}
window_shown() { [[ -n "$(option_boxes)" ]]; }
wait_until 10 window_shown || fail "Audio > Set Audio Record Path ... showed no window"
shot "path-window"
read -r ox oy filled <<<"$(option_boxes)"
[[ "$filled" == 0 ]] || fail "Pre-Allocate Recording Files is on before it was chosen"
window_origin "$frame" || fail "no frame origin"
xdo "$frame" mousemove $((wx + ox + 5)) $((wy + oy + 5)) click 1
now_filled() { [[ "$(option_boxes | awk '{print $3}')" == 1 ]]; }
wait_until 10 now_filled || fail "the Pre-Allocate Recording Files box did not fill"
shot "path-window-preallocate"
# Closed by its close box (the window menu's Close, ctrl+F4).
xkey "$frame" ctrl+F4
window_gone() { [[ -z "$(option_boxes)" ]]; }
wait_until 10 window_gone || fail "the record path window stayed"

# Record for 10 s of the output device's time: the frames it has written
# (its file grows while it plays).
output_playing
record_start
# While they record, the armed strips' meters show their inputs' noise:
# red bars (an armed strip's colour) at least 10 pixels high.
input_meters() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
red = (0xF0, 0x30, 0x30)
columns = []
for x in range(p.w):
    run = best = 0
    for y in range(p.h):
        run = run + 1 if p.at(x, y) == red else 0
        best = max(best, run)
    if best >= 10:
        columns.append(x)
bars = [x for i, x in enumerate(columns) if i == 0 or columns[i - 1] != x - 1]
print(len(bars))
PY
}
two_meters() { (( $(input_meters) >= 2 )); }
wait_until 20 two_meters || fail "the armed strips' meters show no input while recording ($(input_meters) bars)"
shot "recording-meters"
record_until 10 40
shot "recorded"

# The second recording: track 3 records the pair of input channels 1 and 2,
# armed from its audio strip, which takes both channels from tracks 1 and 2.
three_strips() { [[ $(mixer_buttons 2>/dev/null | wc -l) -ge 3 ]]; }
wait_until 10 three_strips || fail "the MIDI mixer shows no three audio strips: $(mixer_buttons)"
read -r m3x m3y _ < <(mixer_buttons | sort -n | sed -n 3p)
window_origin "$frame" || fail "no frame origin"
xdo "$frame" mousemove $((wx + m3x)) $((wy + m3y)) click 1
pair_only() { [[ "$(mixer_buttons 2>/dev/null | sort -n | awk '{printf "%s ", $3}')" == "off off on " ]]; }
wait_until 10 pair_only || fail "arming track 3 did not leave it the only armed track: $(mixer_buttons)"
shot "pair-armed"
# The device reopens its output after the recording: the frames it
# writes go to the output file itself then.
record_for 5 40 again
shot "recorded-again"

# Saved as a song.
song="$work/recorded.MSP"
menu_save_as recorded
quit

"$songtool" regions "$song" >"$work/regions.txt" 2>&1 || { cat "$work/regions.txt"; fail "the saved song does not open"; }
cat "$work/regions.txt"
take1=$(find "$work" -name 'Take-01.wav' | head -1)
take2=$(find "$work" -name 'Take-02.wav' | head -1)
pairname=$(awk '$3 == 3 {print $11}' "$work/regions.txt" | head -1)
[[ -n "$pairname" ]] || fail "the saved song has no take on track 3"
take3=$(find "$work" -name "$pairname.wav" | head -1)
[[ -n "$take1" && -n "$take2" && -n "$take3" ]] ||
  fail "no takes Take-01.wav, Take-02.wav and $pairname.wav: $(find "$work" -name 'Take*')"
"$python" - "$work/in.wav" "$take1" "$take2" "$take3" "$work/regions.txt" <<'PY' || fail "the takes do not hold the input"
import sys, wave, numpy as np
def read(path):
    w = wave.open(path)
    d = np.frombuffer(w.readframes(w.getnframes()), '<i2').reshape(-1, w.getnchannels())
    return d, w.getframerate()
inp, _ = read(sys.argv[1])
takes = [read(p) for p in sys.argv[2:5]]
for t, (take, rate) in enumerate(takes, 1):
    print('take', t, 'frames', len(take), 'channels', take.shape[1], 'non-zero samples', int(np.count_nonzero(take)))
    assert rate == 44100, rate
def offset(want, what):
    # The one input frame the take starts at (its first 64 frames).
    n = len(want)
    head = want[:64]
    cand = np.flatnonzero(inp[:, what[0]] == head[0, 0])
    hits = [int(i) for i in cand if i + n <= len(inp) and (inp[i:i + 64][:, what] == head).all()]
    assert len(hits) == 1, ('the start of the take is not in the input', hits[:3])
    o = hits[0]
    diff = np.flatnonzero((inp[o:o + n][:, what] != want).any(axis=1))
    assert len(diff) == 0, ('the take differs from the input from frame', int(diff[0]), 'of', n)
    return o
# Tracks 1 and 2 record the file's left and right channel, mono, from the
# same frame on; track 3 the pair, from a later frame.
(t1, _), (t2, _), (t3, _) = takes
assert t1.shape[1] == 1 and t2.shape[1] == 1 and t3.shape[1] == 2, (t1.shape, t2.shape, t3.shape)
assert len(t1) == len(t2) and 9 * 44100 <= len(t1) <= 30 * 44100, (len(t1), len(t2))
assert 4 * 44100 <= len(t3) <= 30 * 44100, len(t3)
o1, o2, o3 = offset(t1, [0]), offset(t2, [1]), offset(t3, [0, 1])
print('takes 1 and 2 equal the input channels from frame', o1, o2, 'for', len(t1), 'frames;',
      'the pair from frame', o3, 'for', len(t3))
assert o1 == o2, (o1, o2)
assert o3 >= o1 + len(t1), (o1, len(t1), o3)
lines = open(sys.argv[5]).read().split('\n')
for t in (1, 2):
    m = len(takes[t - 1][0])
    want = 'region track %d bar 1 beat 1 tick 0 file Take-0%d frames %d start 0 length %d' % (t, t, m, m)
    assert want in lines, (want, lines)
# The second recording starts where the first stopped, within a beat: the
# take begins on the beat, its region at the song position (120 beats a
# minute, 960 ticks a beat) and runs to the take's end.
pair = [l.split() for l in lines if l.startswith('region track 3 ')]
assert len(pair) == 1, pair
tick, frames, start, length = (int(pair[0][i]) for i in (8, 12, 14, 16))
assert frames == len(t3) and start + length == len(t3), pair
assert abs(start - tick * 22050 / 960) <= 1, ('the region does not start at the record position', pair)
PY
prefs=$(find "$work" -name '*.PRF' | head -1)
"$python" - "$prefs" <<'PY' || fail "the preferences do not keep the record path"
import sys
d = open(sys.argv[1], 'rb').read()
path = d[12050:12050 + 176]
name = path[16:48].split(b'\0')[0]
print('record path', path[48:176].split(b'\0')[0], name, 'flags', hex(path[7]))
assert name == b'Take' and path[7] == 0x0F, (name, path[7])
print('record options', hex(d[8784]))
assert d[8784] & 0x02, 'Pre-Allocate Recording Files is not kept'
PY
echo "ok ($mode)"
