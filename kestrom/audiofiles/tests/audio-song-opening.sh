# The opening that the end-to-end runs of audio regions share, on top of the
# regions session: the "DirectSound" driver chosen, the bars song and the
# tone made, every play's output kept, and the song opened with its bars
# measured on the screen. Sourced by a script that sets `shots`; it runs
# nothing by itself.
source "$(dirname "${BASH_SOURCE[0]}")/../../audio/tests/regions-session.sh"

# The first run of 8 pixels of a colour in the last screenshot (scanning
# rows), as "x y": find_colour RRGGBB [X1 Y1 X2 Y2], the run starting in that
# rectangle (the whole screen without one). A run, so that a line of that
# colour does not count.
find_colour() {
  "$python" - "$work/now.ppm" "$1" "$(dirname "$screen")" "${2:-0}" "${3:-0}" "${4:-100000}" "${5:-100000}" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from ppm import Ppm
img = Ppm(sys.argv[1])
want = tuple(int(sys.argv[2][i:i + 2], 16) for i in (0, 2, 4))
x1, y1, x2, y2 = (int(v) for v in sys.argv[4:8])
for y in range(y1, min(y2, img.h)):
    for x in range(x1, min(x2, img.w - 8)):
        if all(img.at(x + i, y) == want for i in range(8)):
            print(x, y)
            sys.exit(0)
sys.exit(1)
PY
}

# The rows of the audio window's list below the name bar at X Y, top to
# bottom: "F" a file row, "R" a region row, "*" after a selected one (e.g.
# "F R F* R"). With a third argument the top of a region row's name bar
# instead: "region" the first region row, "selected" the first selected one.
audio_window_rows() {
  "$python" - "$work/now.ppm" "$1" "$2" "$(dirname "$screen")" "${3:-}" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
from ppm import Ppm
img = Ppm(sys.argv[1])
x, y0 = int(sys.argv[2]), int(sys.argv[3])
want = sys.argv[5]
file_bar, region_bar, selected = (0xC0, 0xC8, 0xD8), (0xE0, 0xE4, 0xEC), (0x40, 0x60, 0xA0)
out, y = [], max(0, y0 - 2)
while y < img.h:
    c = img.at(x + 90, y)
    if c not in (file_bar, region_bar, selected):
        y += 1
        continue
    s = y
    while y < img.h and img.at(x + 90, y) == c:
        y += 1
    if y - s < 5:
        continue
    # A file's bar begins at the name's left; a region's bar further right.
    kind = 'F' if img.at(x + 2, (s + y) // 2) in (file_bar, selected) else 'R'
    if kind == 'R' and (want == 'region' or want == 'selected' and c == selected):
        print(s)
        sys.exit(0)
    out.append(kind + ('*' if c == selected else ''))
if want:
    sys.exit(1)
print(' '.join(out))
PY
}

# The audio window's header above the name bar at X Y: its client area's
# top and left, then each button of row top + 5 (the tool box's Ptr and
# Drag, then Link, Loop and Play) as its middle x and "on" or "off".
audio_window_header() {
  "$python" - "$work/now.ppm" "$1" "$2" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
from ppm import Ppm
img = Ppm(sys.argv[1])
x, y = int(sys.argv[2]), int(sys.argv[3])
# Up from the name bar through the column header (C8C8C8) to the header.
column = (0xC8, 0xC8, 0xC8)
y -= 1
while y > 0 and img.at(x + 60, y) != column:
    y -= 1
while y > 0 and img.at(x + 60, y) == column:
    y -= 1
top, left = y - 25, x - 20
row = top + 5
buttons, bx = [], left
while bx < img.w:
    c = img.at(bx, row)
    if c in ((0xE8, 0xE8, 0xE8), (0x90, 0xC0, 0x90)):
        s = bx
        while bx < img.w and img.at(bx, row) == c:
            bx += 1
        if bx - s >= 30:
            buttons.append('%d %s' % ((s + bx) // 2, 'on' if c == (0x90, 0xC0, 0x90) else 'off'))
        continue
    bx += 1
print(top, left, ' '.join(buttons))
PY
}

# "DirectSound" chosen on the "Audio Driver" page, for the WAV-file device.
choose_file_device_driver() {
  export HOST_AUDIO_OUT="$work/setup.wav"
  start
  open_driver_page
  choose_directsound
  quit
}

# audio.MSP: an audio object on track 1 (its only notes far right, at bar
# 12); track 2 from bar 1 and track 3 from bar 3 show where the bars are.
# With "two": audio objects on tracks 1 and 2, and tracks 3 and 4 show the
# bars.
make_bars_song() {
  "$python" - "$work/bars.mid" "${1:-one}" <<'PY' || exit 1
import sys
from midi_song import write_song
audio = [('Audio', 11 * 1920, 60)] + ([('Audio 2', 11 * 1920, 61)] if sys.argv[2] == 'two' else [])
write_song(sys.argv[1], [(name, [(start, 480, note, 90, 0)])
                         for name, start, note in audio + [('One', 0, 62), ('Three', 2 * 1920, 64)]],
           signature=None)
PY
  local tracks=()
  [[ "${1:-}" == two ]] && tracks=(2)
  "$songtool" audio-track "$work/bars.mid" "$work/audio.MSP" "${tracks[@]}" >"$work/tool.txt" 2>&1 ||
    { cat "$work/tool.txt"; exit 1; }
}

# tone.wav: SECONDS of a 440 Hz tone (under a slow tremolo with "tremolo")
# mixed with a quiet sweep that lets offsets be found.
make_tone() {
  local seconds=$1 effects=(gain -6)
  [[ "${2:-}" == tremolo ]] && effects+=(tremolo 2 90)
  sox -n -r 44100 -b 16 -c 1 "$work/sine.wav" synth "$seconds" sine 440 "${effects[@]}" || exit 1
  sox -n -r 44100 -b 16 -c 1 "$work/sweep.wav" synth "$seconds" sine 100:8000 gain -32 || exit 1
  sox -m -v 1 "$work/sine.wav" -v 1 "$work/sweep.wav" "$work/tone.wav" || exit 1
}

# The device writes a new out.wav each time it plays (at its close): a copy
# of each is kept as session-NNN.wav as it appears.
keep_play_sessions() {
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
  # The session's own ending (server, window manager, folder) stays part of the exit.
  trap 'kill $keeper 2>/dev/null; session_end' EXIT
}

# tone.wav dropped on track 1 at bar 1 of the opened bars song; the region
# must show there.
drop_tone() {
  "$dropper" "$frame" $((l2 + 2 - wx)) $((ry - wy)) "$work/tone.wav" || fail "the arrange window did not take the drop"
  await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped
}

# Stop (Return) until the position line stands still, then the sequencer
# quit and the device's last file kept.
stop_and_quit() {
  xkey "$frame" Return
  await "the position line did not stop" 'x=$(line_x); [[ -n "$x" && "$x" == "${last:-}" ]] || { last=$x; false; }'
  quit
  end_play_sessions
}

# After the program has quit: waits for the device's last file and its copy,
# then stops keeping them.
end_play_sessions() {
  wait_file "$work/out.wav" || fail "the WAV-file device wrote no file"
  last_kept() { cmp -s "$work/out.wav" "$(ls "$work"/session-*.wav | tail -1)"; }
  wait_until 5 last_kept || fail "the last file the device wrote was not kept"
  kill $keeper 2>/dev/null
}

# The checks of the plays' files (play_sessions.py) are imported from here.
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"

# Opens audio.MSP and measures the arrange from track 2's and track 3's
# objects: bar 1 at x `l2`, track 2's object from `t2` to `b2`, a bar `bar`
# pixels wide, a row `row` high, `ry` the middle of track 1; `fx` `fy` the
# main window's origin. With MIN, a bar narrower than MIN pixels (or a row
# lower than 8) fails.
open_bars_song() {
  local min=${1:-0}
  start "$work/audio.MSP"
  arrange_objects() {
    grep '^box ' "$work/now.txt" | sort -k2n >"$work/boxes.txt"
    [[ $(wc -l <"$work/boxes.txt") -ge 2 ]]
  }
  await "the arrange window does not show the song's objects" arrange_objects opened
  read -r _ l2 t2 r2 b2 _ < <(sed -n 1p "$work/boxes.txt")
  read -r _ l3 t3 r3 b3 _ < <(awk -v t="$t2" '$3 > t + 2' "$work/boxes.txt" | sort -k3n | head -1)
  [[ -n "${l3:-}" ]] || fail "no object below track 2's: $(cat "$work/boxes.txt")"
  bar=$(((l3 - l2) / 2))
  row=$((t3 - t2))
  if ((min > 0)); then
    ((bar >= min && row >= 8)) || fail "the objects are not two bars and a row apart: $(cat "$work/boxes.txt")"
  fi
  echo "bar 1 at x $l2, track 2 at y $t2; a bar $bar pixels, a row $row"
  ry=$((t2 - row + (b2 - t2) / 2))
  window_origin "$frame" || fail "the main window has no place on the screen"
  fx=$wx fy=$wy
}
