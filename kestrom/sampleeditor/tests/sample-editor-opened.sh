# Sourced by the sample editor's end-to-end runs (after xvfb-display.sh, with
# program, mode, songtool, dropper and shots_name set): a song with an audio
# track is made, a 10 s 440 Hz WAV made by sox ("tone.wav", copied to
# "original.wav") is dropped on track 1 of its arrange window, and a double
# click on the region opens the sample editor on it. Leaves pid, frame, the
# boxes (bl bt br bb, ry), the waveform's box (gl gt gr gb) and the editor's
# caption corner (el et), with fail, shot, colour_box, colour_at and button_id.
shots=$shots_name
source "$(dirname "${BASH_SOURCE[0]}")/../../editors/tests/program-copy.sh"
"$songtool" audio-track "$work/scale.mid" "$work/audio.MSP" >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }
sox -D -n -r 44100 -b 16 -c 1 "$work/tone.wav" synth 10 sine 440 gain -12 || exit 1
cp "$work/tone.wav" "$work/original.wav"

pid=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shot failed
  shown_windows
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}
screen="$(dirname "$0")/../../editors/tests/arrange-screen.py"
# The box "LEFT TOP RIGHT BOTTOM COUNT" of the pixels of a colour in a shot.
colour_box() {
  "$python" - "$work/$1.ppm" "$2" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from ppm import Ppm
img = Ppm(sys.argv[1])
want = tuple(int(sys.argv[2][i:i + 2], 16) for i in (0, 2, 4))
xs, ys = [], []
for y in range(img.h):
    for x in range(img.w):
        if img.at(x, y) == want:
            xs.append(x)
            ys.append(y)
print(min(xs), min(ys), max(xs), max(ys), len(xs)) if xs else print(0, 0, 0, 0, 0)
PY
}
watch_drawing
"$work/bin/kestrom" "$work/audio.MSP" >>"$work/log.txt" 2>&1 &
pid=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
two_boxes() {
  shot opened || return 1
  "$python" "$screen" boxes "$work/opened.ppm" | grep '^box' >"$work/opened.txt"
  [[ $(wc -l <"$work/opened.txt") -ge 2 ]]
}
wait_until 20 two_boxes || fail "the arrange window shows no two sequences"
read -r _ sl st sr sb _ < <(sort -k3n "$work/opened.txt" | head -1)
read -r _ bl bt br bb _ < <(sort -k3n "$work/opened.txt" | tail -1)
window_origin "$frame" || fail "the main window has no place on the screen"
ry=$(( (st + sb) / 2 ))
"$dropper" "$frame" $(( bl + 2 - wx )) $(( ry - wy )) "$work/tone.wav" || fail "the arrange window did not take the drop"
# The id of the button of a shown window with the text TEXT.
button_id() { awk -v t="$2" '$1 == "control" && $3 == "Button" && $NF == t {print $2; exit}' "$HOST_DISPLAY_DUMP/$1.txt"; }
colour_at() { "$python" "$screen" colour "$work/$1.ppm" "$2" "$3"; }
region_shown() { shot dropped && [[ "$(colour_at dropped $((bl + 10)) $ry)" != F2F2F2 ]]; }
wait_until 10 region_shown || fail "the dropped WAV shows no region at bar 3 of track 1"

# A double click on the region opens the sample editor with the waveform,
# the region (the whole file) selected: drawn inverted.
xdo "$frame" mousemove $((bl + 20)) "$ry" click --repeat 2 --delay 60 1
waveform() { shot editor && read -r gl gt gr gb gn < <(colour_box editor FF9FFF) && (( gn > 2000 )); }
wait_until 15 waveform || fail "no sample editor drew the waveform"
(( gr - gl > 300 )) || fail "the waveform is $((gr - gl)) pixels wide"
read -r el et _ _ _ < <(colour_box editor 0A246A)  # the editor's active caption
