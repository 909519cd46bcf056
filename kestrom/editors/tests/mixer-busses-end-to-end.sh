#!/usr/bin/env bash
# The MIDI mixer's audio track and bus strips, on a virtual X display, bare
# or (with "openbox" as the second argument) under a window manager, with
# the Null driver chosen in the preferences. A song whose track 1 plays an
# audio object and tracks 2 and 3 MIDI instruments is opened and Window >
# MIDI Mixer shows the audio track's strip with its fader and, right of the
# tracks' strips, one strip for each bus of the Null device's audio
# configuration. The last bus strip's fader is dragged down by 30 pixels and
# its pan bar clicked near its left end; the audio track's fader is dragged
# down by 20 and its pan bar clicked 40 pixels in; File > Save As keeps them
# in the configuration objects of the bus (level 90 - 30, pan
# 10 * 127 / 56) and of the track's mono track (90 - 20, 40 * 127 / 56), a
# second save writes the same bytes, and the song opened in a new run shows
# the faders and pan knobs where they were left.
# Usage: mixer-busses-end-to-end.sh KESTROM MODE SONG-AUDIO
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick's import or mido is
# missing.
set -u
program="$1"
mode="${2:-bare}"
songtool="$3"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
shots=kestrom-mixer-busses
source "$(dirname "$0")/../../audio/tests/driver-page.sh"
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"
null_driver_prefs
blocks="$(dirname "$0")/../../audio/tests/audio_config_blocks.py"

"$python" - "$work/bars.mid" <<'PY' || exit 1
import sys
from midi_song import write_song
write_song(sys.argv[1], [(name, [(start, 480, note, 90, 0)])
                         for name, start, note in (('Audio', 11 * 1920, 60), ('One', 0, 62), ('Three', 2 * 1920, 64))],
           signature=None)
PY
# Track 1 plays an audio object, every other track track 2's instrument
# (one MIDI strip, so that the strips fit the window).
"$songtool" audio-track "$work/bars.mid" "$work/plain.MSP" >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }
"$songtool" same-instrument "$work/plain.MSP" "$work/audio.MSP" 2 >>"$work/tool.txt" 2>&1 ||
  { cat "$work/tool.txt"; exit 1; }

source "$(dirname "$0")/mixer-knobs.sh"
open_mixer() {
  focus_frame || fail "no keyboard"
  xkey "$frame" alt+w
  xkey "$frame" m
  strips_shown() { [[ $(knobs "$1" | wc -l) -ge $2 ]]; }
  wait_until 10 strips_shown "$1" "$2" || { knobs "$1"; fail "the mixer shows $(knobs "$1" | wc -l) faders, expected $2"; }
  shot "$1"
}
# The busses (or with "track_values" as the second argument the tracks) of
# the Null device's configuration in a song: "type:index level pan" each.
busses() {
  "$python" - "$1" "$(dirname "$blocks")" "${2:-bus_values}" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import audio_config_blocks
for t, i, level, pan in getattr(audio_config_blocks, sys.argv[3])(open(sys.argv[1], 'rb').read(), 9):
    print('%d:%d %d %d' % (t, i, level, pan))
PY
}

# The left end of the pan knob (its light 4-pixel run) in row Y between X1
# and X2 of screenshot NAME.
pan_knob() {
  "$python" - "$work/$1.ppm" "$helpers" "$2" "$3" "$4" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
y, x1, x2 = (int(v) for v in sys.argv[3:6])
xs = [x for x in range(x1, x2) if p.at(x, y) == (0xF0, 0xF0, 0xF0)]
runs = [x for x in xs if x - 1 not in xs and all(x + d in xs for d in range(4)) and x + 4 not in xs]
print(runs[0] if len(runs) == 1 else -1)
PY
}

start "$work/audio.MSP"
# Track 1's audio strip, track 2's MIDI strip and, right of them, the Null
# device's two busses.
open_mixer opened 4
knobs opened >"$work/opened.txt"
(( $(wc -l <"$work/opened.txt") == 4 )) || { cat "$work/opened.txt"; fail "not one audio, one MIDI and two bus faders"; }
read -r ax ay < <(sed -n 1p "$work/opened.txt")
read -r mx my < <(sed -n 2p "$work/opened.txt")
read -r bx by < <(sed -n 4p "$work/opened.txt")
# The audio track's strip stands left of the MIDI one, its fader at its
# mono track's level 90.
(( mx - ax == 64 && ay == by )) || fail "the audio track's fader is at $ax $ay, not a strip left of $mx at level 90"
# The strips stand 64 pixels apart; the busses' faders at 90 lie 10 pixels
# below the MIDI strip's volume 100.
(( by - my == 10 )) || fail "the bus fader is at y $by, the MIDI fader at $my: not level 90 against volume 100"
# The strip's left edge (the red line's middle lies a pixel left of the
# fader's), the top of the window's strips and the pan row.
left=$((bx - 30)) pan_y=$((by - (232 + 127 - 90) + 184 + 19))
(( $(pan_knob opened "$pan_y" "$left" $((left + 62))) == left + 3 + 52 * 64 / 127 )) ||
  fail "the bus's pan knob is not at the centre: $(pan_knob opened "$pan_y" "$left" $((left + 62)))"

# The last bus's fader 30 pixels down, then a click 10 pixels into its pan bar.
xdo "$frame" mousemove "$bx" "$by" mousedown 1
for d in 10 20 30; do xdo "$frame" mousemove "$bx" $((by + d)); done
xdo "$frame" mouseup 1
xdo "$frame" mousemove $((left + 3 + 10)) "$pan_y" click 1
moved() { knobs moved | sed -n 4p | grep -q "^$bx $((by + 30))\$"; }
wait_until 5 moved || fail "the bus fader did not follow the mouse: $(knobs moved | tr '\n' ' ')"
(( $(pan_knob moved "$pan_y" "$left" $((left + 62))) == left + 3 + 52 * 22 / 127 )) ||
  fail "the pan knob did not move to 22: $(pan_knob moved "$pan_y" "$left" $((left + 62)))"
knobs moved | sed -n 1,3p | diff - <(sed -n 1,3p "$work/opened.txt") >/dev/null || fail "another fader moved"

# The audio track's fader 20 pixels down, then a click 40 pixels into its
# pan bar.
aleft=$((ax - 30))
(( $(pan_knob moved "$pan_y" "$aleft" $((aleft + 62))) == aleft + 3 + 52 * 64 / 127 )) ||
  fail "the audio track's pan knob is not at the centre: $(pan_knob moved "$pan_y" "$aleft" $((aleft + 62)))"
xdo "$frame" mousemove "$ax" "$ay" mousedown 1
for d in 10 20; do xdo "$frame" mousemove "$ax" $((ay + d)); done
xdo "$frame" mouseup 1
xdo "$frame" mousemove $((aleft + 3 + 40)) "$pan_y" click 1
track_moved() {
  knobs moved | sed -n 1p | grep -q "^$ax $((ay + 20))\$" &&
    (( $(pan_knob moved "$pan_y" "$aleft" $((aleft + 62))) == aleft + 3 + 52 * 90 / 127 ))
}
wait_until 5 track_moved || fail "the audio track's fader and pan knob did not follow the mouse to 70 and 90: \
$(knobs moved | tr '\n' ' '), pan knob at $(pan_knob moved "$pan_y" "$aleft" $((aleft + 62)))"
knobs moved | sed -n 2p | diff - <(sed -n 2p "$work/opened.txt") >/dev/null || fail "the MIDI fader moved with the track's"
knobs moved | sed -n 4p | grep -q "^$bx $((by + 30))\$" || fail "the bus fader moved with the track's"
shot moved

menu_save_as first
menu_save_as second
cmp "$work/first.MSP" "$work/second.MSP" || fail "two saves of the song differ"
quit
busses "$work/first.MSP" >"$work/busses.txt"
cat "$work/busses.txt"
# The two mono busses: the first as it was, the second at level 60, pan 22.
[[ "$(awk '{print $1, $2, $3}' "$work/busses.txt" | tr '\n' ' ')" == "69:0 90 64 69:1 60 22 " ]] ||
  fail "the saved busses are not 90/64 and 60/22: $(tr '\n' ' ' <"$work/busses.txt")"
# Track 1's object plays channel 0: mono track 0 at level 70, pan 90; the
# other tracks as they were.
busses "$work/first.MSP" track_values >"$work/tracks.txt"
head -2 "$work/tracks.txt"
[[ "$(sed -n 1p "$work/tracks.txt")" == "64:0 70 90" ]] ||
  fail "the saved mono track 0 is not at 70/90: $(sed -n 1p "$work/tracks.txt")"
awk 'NR > 1 && $2 != 90 {bad = 1} END {exit bad}' "$work/tracks.txt" || fail "another track's level moved"

# A new run with the saved song: the fader and the pan knob where they were left.
start "$work/first.MSP"
open_mixer reopened 4
knobs reopened >"$work/reopened.txt"
read -r ax2 ay2 < <(sed -n 1p "$work/reopened.txt")
read -r mx2 my2 < <(sed -n 2p "$work/reopened.txt")
read -r bx2 by2 < <(sed -n 4p "$work/reopened.txt")
(( by2 - my2 == 40 )) || fail "the reopened bus fader is $((by2 - my2)) pixels below the MIDI one, not 40"
(( ay2 - my2 == 30 )) || fail "the reopened audio track's fader is $((ay2 - my2)) pixels below the MIDI one, not 30"
left2=$((bx2 - 30)) pan2=$((my2 - (232 + 127 - 100) + 184 + 19)) aleft2=$((ax2 - 30))
(( $(pan_knob reopened "$pan2" "$left2" $((left2 + 62))) == left2 + 3 + 52 * 22 / 127 )) ||
  fail "the reopened pan knob is not at 22"
(( $(pan_knob reopened "$pan2" "$aleft2" $((aleft2 + 62))) == aleft2 + 3 + 52 * 90 / 127 )) ||
  fail "the reopened audio track's pan knob is not at 90"
shot reopened
quit
echo "ok ($mode): bus 2 at level 60, pan 22, the audio track at 70, pan 90, kept through a save and a new run"
