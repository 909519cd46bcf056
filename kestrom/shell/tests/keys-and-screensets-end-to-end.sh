#!/usr/bin/env bash
# Key commands and screensets on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager. Options > Key
# Commands opens the list; with "Learn by Key Label" on, a click on Play and
# F5 give Play the key F5, which the Transport menu then shows and which starts the song (the MIDI file device
# logs the start and the clock) with the metronome that K switched on. Windows > Tile moves the windows; the digit
# 2 stores screenset 1 and recalls the empty screenset 2, the digit 1 brings
# the tiled windows back exactly as they were.
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
for tool in import compare; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[[ "$mode" == openbox ]] && start_openbox
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

"$program" >>"$work/log.txt" 2>&1 &
seq=$!
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  kill "$seq" 2>/dev/null
  exit 1
}
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"

click() { xdo "$frame" mousemove --window "$frame" "$1" "$2" click 1; }
# SHOTS_DIR keeps the pictures for a look.
shot() {
  xdo "$frame" mousemove --window "$frame" 600 690
  import -window root "$work/$1.png"
  [[ -n "${SHOTS_DIR:-}" ]] && cp "$work/$1.png" "$SHOTS_DIR/$mode-$1.png"
  return 0
}
# Pixels that differ between two pictures of the whole screen: under a
# window manager too, the transport window (a top-level window the manager
# frames) comes back where it was.
differ() {
  compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1
}
# A menu of the bar opened with Alt and its letter, and an item of it
# chosen with its letter.
bar_menu() { xkey "$frame" "alt+$1"; xkey "$frame" "$2"; }

# A picture of the key column of the Transport menu's Play row (the menu
# drops below its title at the frame's top left), and the menu is closed
# before going on.
play_key_shot() {
  local x y try
  x=$(xwininfo -id "$frame" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$frame" | sed -n 's/.*Absolute upper-left Y: *//p')
  # Where the menu shows (under a window manager the frame's own title
  # changes as it gains the focus).
  local area="300x250+$((x + 150))+$((y + 22))"
  menu_area() { import -window root "$work/$1-full.png" && convert "$work/$1-full.png" -crop "$area" +repage "$work/$1.png"; }
  menu_area menu-closed
  click 186 9
  menu_area menu
  [[ $(differ menu-closed menu) -gt 2000 ]] || fail "a click on the Transport title showed no menu"
  convert "$work/menu-full.png" -crop "90x14+$((x + 340))+$((y + 61))" +repage "$work/$1.png"
  [[ -n "${SHOTS_DIR:-}" ]] && cp "$work/menu-full.png" "$SHOTS_DIR/$mode-$1-menu.png"
  # A click on the status bar closes the menu.
  click 300 538
  menu_area menu-gone
  [[ $(differ menu-closed menu-gone) -lt 2000 ]] && return 0
  [[ -n "${SHOTS_DIR:-}" ]] && cp "$work/menu-gone-full.png" "$SHOTS_DIR/$mode-menu-gone.png"
  fail "the Transport menu did not close"
}
play_key_shot play-key-before

# The key commands window, over the arrange window.
shot before
bar_menu o k
shot keys
[[ $(differ before keys) -gt 2000 ]] || fail "Options > Key Commands showed no list"

# Learn: the switch, the Play row, F5; the switch off again; the arrange
# window in front.
click 38 112
click 423 180
xkey "$frame" F5
click 38 112
click 700 200
grep -q ' FB$' "$work/midi.txt" 2>/dev/null && fail "the song played before its key was pressed"
# The Transport menu shows the learned key beside Play.
play_key_shot play-key-after
[[ $(differ play-key-before play-key-after) -gt 10 ]] || fail "the Transport menu does not show Play's new key"
# K switches the metronome on: bar clicks (note 37, velocity 112) and beat
# clicks (velocity 88) on the click's port, the first output port.
xkey "$frame" k
xkey "$frame" F5
wait_log "$work/midi.txt" '^[0-9]* 0 99 25 58$'
grep -q ' FB$' "$work/midi.txt" || fail "F5 did not start the song"
grep -q ' F8$' "$work/midi.txt" || fail "the song does not play (no MIDI clock)"
grep -q '^[0-9]* 0 99 25 70$' "$work/midi.txt" || fail "no bar click on the click's port"
grep -q '^[0-9]* 0 99 25 58$' "$work/midi.txt" || fail "no beat click on the click's port"
xkey "$frame" Return

# Screensets: the tiled windows are stored and recalled.
# The window manager moves the windows after the program has asked: a
# picture counts once the next one is the same.
steady_shot() {
  local name="$1"
  same_again() {
    shot "$name-before"
    shot "$name"
    [[ $(differ "$name-before" "$name") == 0 ]]
  }
  wait_until 10 same_again
}
# The frame has the keyboard in the pictures compared (a window manager
# draws the title of the window that has it otherwise).
frame_focus() { xdo "$frame" windowfocus --sync "$frame" && wait_focus "$frame"; }
bar_menu w t
frame_focus
steady_shot tiled
[[ $(differ keys tiled) -gt 2000 ]] || fail "Windows > Tile moved nothing"
xkey "$frame" 2
steady_shot second
[[ $(differ tiled second) -gt 2000 ]] || fail "screenset 2 shows the windows of screenset 1"
xkey "$frame" 1
frame_focus
recalled_as_tiled() { shot recalled; (( $(differ tiled recalled) <= 100 )); }
wait_until 10 recalled_as_tiled || fail "screenset 1 came back otherwise ($(differ tiled recalled) pixels differ)"

xkey "$frame" alt+F4
ends "$seq" || exit 1
echo "ok ($mode): F5 learned for Play starts the song; screenset 1 recalled as stored"
