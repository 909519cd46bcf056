#!/usr/bin/env bash
# The MIDI mixer's strips of audio objects that show no track, on a virtual
# X display, bare or (with "openbox" as the second argument) under a window
# manager. "DirectSound" is chosen on the "Audio Driver" page for the
# WAV-file device. A song whose track 1 plays an audio object and whose
# last track's object shows stereo output 1-2 of the configuration: a 10 s
# 440 Hz WAV made by sox is dropped on track 1 at bar 1, Window > MIDI Mixer
# shows the output's strip with its fader at its stored level 0, the fader
# is dragged up by 60 pixels (level 60) and the song saved with File > Save As and
# played from bar 1 for two bars: the WAV-file device's output holds the
# source from its first frame at gain (60 / 90)^2 sample for sample (the
# track at 90 through both output channels at 60); the saved song keeps
# level 60 in the stereo output's configuration object and, played in a new
# run, is heard at that level from its first frame.
# Then the first song with a track more whose object shows mono output 1:
# its strip says "controlled by stereo object" below its name and has no
# fader (the stereo output's strip has one).
# Usage: mixer-object-strips-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-mixer-objects
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"
source "$(dirname "$0")/mixer-knobs.sh"
blocks="$(dirname "$0")/../../audio/tests/audio_config_blocks.py"

open_mixer() {
  focus_frame || fail "no keyboard"
  xkey "$frame" alt+w
  xkey "$frame" m
}

choose_file_device_driver
make_bars_song
# Every track behind track 2 plays track 2's instrument (one MIDI strip, so
# that the strips fit the window), and a new track after the last shows
# stereo output 1-2 (type 76, index 0).
"$songtool" same-instrument "$work/audio.MSP" "$work/plain.MSP" 2 >"$work/tool.txt" 2>&1 ||
  fail "$(cat "$work/tool.txt")"
"$songtool" config-object "$work/plain.MSP" "$work/audio.MSP" 0 76 0 >"$work/tool.txt" 2>&1 ||
  fail "$(cat "$work/tool.txt")"
make_tone 10
keep_play_sessions
open_bars_song 8
drop_tone

# The mixer: the audio track's fader at 90, the MIDI fader at 100 (10
# pixels higher), then the output's fader at its stored level 0 (an output
# object's default; the device plays its outputs at 90 until a level is
# given) and the busses' at 90.
open_mixer
output_shown() {
  knobs mixer >"$work/knobs.txt"
  read -r ax ay < <(sed -n 1p "$work/knobs.txt")
  read -r ox oy < <(awk -v y="$ay" 'NR == 2 && $2 == y - 10 {midi = 1} NR == 3 && midi && $2 == y + 90 {print}' \
    "$work/knobs.txt")
  [[ -n "${ox:-}" ]]
}
wait_until 10 output_shown || fail "the mixer shows no output fader at 0 right of the MIDI fader: \
$(tr '\n' ' ' <"$work/knobs.txt")"
shot mixer
xdo "$frame" mousemove "$ox" "$oy" mousedown 1
for d in 20 40 60; do xdo "$frame" mousemove "$ox" $((oy - d)); done
xdo "$frame" mouseup 1
# The output's fader follows the mouse up to 60; the audio track's stays at
# 90.
output_moved() { knobs mixer | grep -q "^$ox $((oy - 60))\$" && knobs mixer | sed -n 1p | grep -q "^$ax $ay\$"; }
wait_until 5 output_moved || fail "the output's fader did not follow the mouse alone: $(knobs mixer | tr '\n' ' ')"
shot moved
xkey "$frame" ctrl+F4
await "the arrange's position line did not show again after the mixer closed" \
  'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 - 2 && x <= l2 + 2))' closed
menu_save_as leveled
focus_frame || fail "no keyboard"
xkey "$frame" KP_0
await "the position line did not reach bar 3 while playing" 'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 + 2 * bar))' played
stop_and_quit
heard_at_60() {
  "$python" - "$work/tone.wav" "$@" <<'PY'
import sys
from play_sessions import check_heard_at_gain

check_heard_at_gain(sys.argv[1], sys.argv[2:], (60 / 90) ** 2, 'output fader 60')
PY
}
heard_at_60 "$work"/session-*.wav || fail "the track is not heard through the output at its fader's level 60"
"$python" - "$work/leveled.MSP" "$(dirname "$blocks")" <<'PY' || fail "the saved song does not keep the output's level 60"
import sys
sys.path.insert(0, sys.argv[2])
import audio_config_blocks
values = audio_config_blocks.object_values(open(sys.argv[1], 'rb').read(), 1, (76,))
assert values == [(76, 0, 60, 64)], values
PY
# A new run of the saved song, two bars from bar 1: the output plays at
# its stored level from the start.
replay_two_bars "$work/leveled.MSP" replayed
heard_at_60 "$work"/session-*.wav || fail "the saved song's output is not heard at level 60 in a new run"

# A mono output covered by its stereo output: a new track after the last
# of the first song shows mono output 1 (type 68, index 0).
"$songtool" config-object "$work/audio.MSP" "$work/covered.MSP" 0 68 0 >"$work/tool.txt" 2>&1 ||
  fail "$(cat "$work/tool.txt")"
rm -f "$work"/session-*.wav "$work/out.wav"
start "$work/covered.MSP"
await "the song's arrange shows no objects" '(( $(grep -c "^box " "$work/now.txt") >= 2 ))' covered-opened
open_mixer
# The faders: the audio track's at 90, the MIDI one at 100, the stereo
# output's at 0, then the busses' at 90; none on the mono output's strip
# right of the stereo output's, whose name is followed by four lines of dark
# text, a line each 14 pixels, then nothing down to its pan row, and no
# "Volume" label.
covered_shown() {
  knobs covered >"$work/knobs.txt"
  local ay sx sy
  read -r _ ay < <(sed -n 1p "$work/knobs.txt")
  read -r sx sy < <(sed -n 3p "$work/knobs.txt")
  [[ -n "${sy:-}" ]] && ((sy == ay + 90)) || return 1
  # The covered strip's left edge: a strip (64 pixels) right of the stereo
  # output's, whose red line's middle lies 30 pixels inside its strip.
  cx=$((sx - 30 + 64))
  ! awk -v x="$((sx + 64))" '$1 == x {found = 1} END {exit !found}' "$work/knobs.txt" || return 1
  "$python" - "$work/covered.ppm" "$helpers" "$cx" "$ay" >"$work/lines.txt" <<'PY' || return 1
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
left, knob = int(sys.argv[3]), int(sys.argv[4])
# Dark pixels in the strip's left half (its fader and meter lie right of
# it); the strips' top from the audio track's fader at 90 (its red line
# 232 + 127 - 90 pixels down).
dark = lambda y: any(max(p.at(x, y)) < 0x80 for x in range(left + 2, left + 28))
top = knob - 269
cells = [[y - top for y in range(top + 19 + 14 * k, top + 33 + 14 * k) if dark(y)] for k in range(4)]
between = [y - top for y in range(top + 76, top + 180) if dark(y)]
volume = [y - top for y in range(top + 214, top + 228) if dark(y)]
print('strip top %d, text rows of the four lines %s, below them %s, "Volume" %s' %
      (top, [(c[0], c[-1]) if c else None for c in cells], between, volume))
sys.exit(0 if all(cells) and not between and not volume else 1)
PY
}
wait_until 10 covered_shown || fail "the covered output's strip does not show four lines and no fader: \
$(cat "$work/lines.txt"); faders $(tr '\n' ' ' <"$work/knobs.txt")"
shot covered
quit
echo "ok ($mode): the output's fader heard at 60 and kept; a covered mono output says so ($(cat "$work/lines.txt"))"
