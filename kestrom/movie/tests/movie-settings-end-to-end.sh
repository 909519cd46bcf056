#!/usr/bin/env bash
# The "Video Player Settings" window driven by the mouse under a virtual X
# display, bare or under openbox: opened from Options > Video Player
# Settings... on a new song, a click on "Enable Audio of Video" turns it On
# and the "SMPTE Start" field takes a typed time; the song saved and opened
# again shows both as they were set (the fields' pictures compared with
# those after the edit, and with those before it). Screenshots stay in
# $KEEP_SHOTS when that is set. Exits 77 (skipped) when a tool is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
shots=movie-settings
source "$(dirname "$0")/../../shell/tests/sequencer-session.sh"
pixel_session
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# The sequencer started (with a song, when given), the frame's origin in
# $wx and $wy.
start_song() {
  start "$@"
  window_origin "$frame" || fail "the frame has no place"
}
# The settings window lies at 140, 140 of the frame's document area (20
# below the menu bar): its "SMPTE Start" field and its "Enable Audio of
# Video" field, in the frame's client coordinates.
smpte=(280 187 100 12)
audio=(346 207 36 12)
# The picture of a field (name.rgb in $work): crop NAME X Y W H.
crop() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" "$work/$1.rgb" $((wx + $2)) $((wy + $3)) "$4" "$5" <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], 'rb').read()
f = data.split(maxsplit=4)
w, h = int(f[1]), int(f[2])
screen = np.frombuffer(f[4][: w * h * 3], np.uint8).reshape(h, w, 3)
x, y, cw, ch = (int(v) for v in sys.argv[3:7])
open(sys.argv[2], 'wb').write(screen[y:y + ch, x:x + cw].tobytes())
PY
}
# Whether two field pictures are alike (mean difference below 2).
alike() {
  "$python" - "$work/$1.rgb" "$work/$2.rgb" <<'PY'
import sys
import numpy as np
a = np.frombuffer(open(sys.argv[1], 'rb').read(), np.uint8).astype(int)
b = np.frombuffer(open(sys.argv[2], 'rb').read(), np.uint8).astype(int)
sys.exit(0 if a.shape == b.shape and np.abs(a - b).mean() < 2 else 1)
PY
}
# Options > Video Player Settings... (the menu's seventh item); waits until
# its "Enable Audio of Video" field is drawn (a light field in a darker row).
open_settings() {
  xdotool mousemove --window "$frame" 129 9 click 1
  wait_until 5 menu_shown || fail "the Options menu did not open"
  settle "$frame"
  xdo "$frame" mousemove --window "$frame" 150 $((31 + 6 * 17)) click 1
  drawn_now() { crop probe "${audio[@]}" && ! alike probe blank; }
  wait_until 10 drawn_now || fail "Options > Video Player Settings... showed no settings window"
}

# First start: the fields as a new song has them, then set by the mouse.
start_song
crop blank "${audio[@]}"
open_settings
shot opened
crop smpte-before "${smpte[@]}"
crop audio-before "${audio[@]}"
xdo "$frame" mousemove $((wx + audio[0] + 20)) $((wy + audio[1] + 5)) click 1
audio_changed() { crop audio-after "${audio[@]}" && ! alike audio-after audio-before; }
wait_until 5 audio_changed || fail "a click on Enable Audio of Video changed nothing"
xdo "$frame" mousemove $((wx + smpte[0] + 50)) $((wy + smpte[1] + 5)) click 1
settle "$frame"
xtype "$frame" "00:00:02:00.00"
xkey "$frame" Return
smpte_changed() { crop smpte-after "${smpte[@]}" && ! alike smpte-after smpte-before; }
wait_until 5 smpte_changed || fail "the typed SMPTE start changed nothing"
shot edited
save_song_as "$work/video.MSP"
quit_unsaved

# Second start with the saved song: the window shows both as they were set.
start_song "$work/video.MSP"
open_settings
kept() {
  crop smpte-kept "${smpte[@]}" && crop audio-kept "${audio[@]}" &&
    alike smpte-kept smpte-after && alike audio-kept audio-after
}
wait_until 10 kept || fail "the reopened song's settings window does not show the values set"
alike smpte-kept smpte-before && fail "the reopened song shows the SMPTE start a new song has"
alike audio-kept audio-before && fail "the reopened song shows the sound of the video off"
shot reopened
quit_unsaved
echo "PASS ($mode)"
