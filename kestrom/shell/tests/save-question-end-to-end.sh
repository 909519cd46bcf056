#!/usr/bin/env bash
# An edited song asks before it goes, on a virtual X display. A MIDI file
# written by mido is opened, played (its notes are in the MIDI file device's
# log) and saved as a song; opening and quitting asks nothing. The song
# opened again with track 1 muted (a click on its M button) asks before
# quitting: "Don't save" leaves the file as it was. Muted again and closed,
# it asks before closing: "Save" writes the song, which, opened once more,
# asks nothing when quit and plays the clock without the muted track's notes.
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick or mido is missing.
set -u
program="$1"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
for tool in import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
watch_drawing

need_mido_python

# The program's own copy, writing where it is told to (the save dialog starts
# in the folder of the MIDI file).
unset HOST_VIRTUAL_STORE
mkdir -p "$work/bin"
cp "$program" "$work/bin/kestrom" || exit 1
export HOST_AUDIO=null HOST_MIDI=file

# Eight eighth notes on channel 1 of track 1, 120 BPM.
"$python" - "$work/eighths.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
write_song(sys.argv[1], [('Eighths', run(range(60, 68), 240))], signature=None)
PY

pid=""
fail() {
  echo "FAIL: $*"
  cat "$work/log.txt"
  shown_windows
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

# Starts the program on a file with its MIDI log in $work/NAME.txt and sets
# $frame.
start() {
  rm -f "$work/$2.txt"
  HOST_MIDI_OUT="$work/$2.txt" "$work/bin/kestrom" "$1" >>"$work/log.txt" 2>&1 &
  pid=$!
  frame=$(find_window "^Quarn Kestrom 7 DEMO$")
  [[ -n "$frame" ]] || fail "the sequencer shows no window"
}

# The question the sequencer asks, titled like its frame.
question() { second_window "$frame"; }

file_menu() {
  xdo "$frame" mousemove --window "$frame" 15 9 click 1
  xkey "$frame" "$1"
}

# The M button of track 1 in the arrange window, in the frame's
# coordinates; clicked, it shows lit (orange) in a picture of the frame.
mute_lit() {
  import -window "$frame" "$work/mute.png" 2>/dev/null || return 1
  convert "$work/mute.png" -crop 13x13+138+121 +repage -format '%c' histogram:info:- 2>/dev/null |
    grep -qi '#E09020'
}
mute_track_1() {
  xdo "$frame" mousemove --window "$frame" 144 127 click 1
  wait_until 5 mute_lit || fail "track 1 shows no mute after a click on its M button"
}

# Plays from the song's start (a stop while stopped goes there, a bar
# before bar 1) until the song has gone past its end (the file lasts 2 s
# from bar 1: 192 MIDI clocks at 120 beats a minute from the song start;
# 20 s at most on a loaded machine), with the MIDI log LOG, and stops.
played_through() { (( $(grep -c ' 0 F8$' "$work/$1.txt" 2>/dev/null) >= 220 )); }
play() {
  xkey "$frame" Return
  xkey "$frame" KP_0
  wait_until 20 played_through "$1" || fail "the song did not play through (clocks: $(grep -c ' 0 F8$' "$work/$1.txt"))"
  xkey "$frame" Return
}

# Run 1: the imported file plays its notes and is saved as song1.MSP; a
# song just saved asks nothing when quit.
start "$work/eighths.mid" first
play first
grep -qE '^[0-9]+ 0 90 3C 5A$' "$work/first.txt" || fail "the MIDI file did not play its first note"
song="$work/song1.MSP"
file_menu a
dialog=$(find_window "Save Document as:")
[[ -n "$dialog" ]] || fail "File > Save As showed no dialog"
click_control "$dialog" 1152 || fail "the save dialog has no name field"
xkey "$dialog" alt+n
xtype "$dialog" "song1"
shows "$dialog" Edit "song1" || fail "the save dialog does not show the name typed"
click_control "$dialog" 1 || fail "the save dialog has no Save button"
wait_file "$song" || fail "no $song: $(find "$work" -name 'song1*')"
[[ "$(head -c 4 "$song" | od -An -tx1 | tr -d ' ')" == "1347c0ab" ]] || fail "Save As wrote no song to $song"
file_menu q
ends "$pid" || fail "a song just saved did not quit at once"
cp "$song" "$work/saved.MSP"

# Run 2: opened and quit at once, nothing is asked.
start "$song" second
xkey "$frame" alt+F4
ends "$pid" || fail "an unchanged song did not quit at once"

# The width of the text in the arrange window's caption (dark blue) in a
# picture of the frame: the modified mark makes it wider.
caption_width() {
  import -window "$frame" "$work/caption.png" 2>/dev/null || return 1
  convert "$work/caption.png" -crop 200x14+30+50 +repage -bordercolor '#0A246A' -border 1 -fuzz 10% -trim \
    -format '%w' info: 2>/dev/null
}

# Run 3: muted, quit: the question; "Don't save" leaves the file alone.
# The edit puts the modified mark on the song's window titles.
start "$song" third
plain=$(caption_width)
[[ -n "$plain" ]] || fail "no picture of the arrange window's caption"
mute_track_1
marked=$(caption_width)
[[ -n "$marked" && "$marked" -ge $((plain + 4)) ]] ||
  fail "the edited song's arrange window shows no modified mark (caption text $plain, then $marked pixels wide)"
cp "$work/caption.png" "$work/marked.png"
xkey "$frame" alt+F4
box=$(question)
[[ -n "$box" ]] || fail "quitting an edited song asked nothing"
shows "$box" Static 'Save Changes to "song1\.MSP".*' && shows "$box" Static ".*quitting\?" ||
  fail "the question does not name the song: $(cat "$HOST_DISPLAY_DUMP/$box.txt")"
click_control "$box" 101 || fail "the question has no Don't save button"
ends "$pid" || fail "Don't save did not end the program"
cmp -s "$song" "$work/saved.MSP" || fail "Don't save changed $song"

# Run 4: muted, closed: the question; "Save" writes the song, then quitting
# asks nothing.
start "$song" fourth
mute_track_1
file_menu c
box=$(question)
[[ -n "$box" ]] || fail "closing an edited song asked nothing"
shows "$box" Static 'Save Changes to "song1\.MSP".*' && shows "$box" Static ".*closing\?" || fail "the question is not the closing one: $(cat "$HOST_DISPLAY_DUMP/$box.txt")"
click_control "$box" 103 || fail "the question has no Save button"
cmp -s "$song" "$work/saved.MSP" && fail "Save did not write $song"
[[ "$(head -c 4 "$song" | od -An -tx1 | tr -d ' ')" == "1347c0ab" ]] || fail "Save wrote no song to $song"
file_menu q
[[ -n "$(question)" ]] && fail "quitting after the save asked again"
ends "$pid" || fail "the program did not end after the save"

# Run 5: the saved song asks nothing and plays without track 1's notes.
start "$song" fifth
play fifth
grep -q ' F8$' "$work/fifth.txt" || fail "the saved song does not play (no MIDI clock)"
grep -qE '^[0-9]+ 0 9. 3. ..$' "$work/fifth.txt" && fail "the muted track still plays: $(grep -E ' 9. 3. ..$' "$work/fifth.txt" | head -3)"
xkey "$frame" alt+F4
[[ -n "$(question)" ]] && fail "the saved song asked to be saved again"
ends "$pid" || fail "the saved song did not quit"
echo "ok: an edited song shows the mark and asks before it goes; Don't save keeps the file, Save writes it"
