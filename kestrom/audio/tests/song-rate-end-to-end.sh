#!/usr/bin/env bash
# The song's sample rate, on a virtual X display, bare or (with "openbox" as
# the second argument) under a window manager, with the Null driver chosen in
# the preferences. Audio > Sample Rate > 48000 makes the driver stream at
# 48000 Hz (its debugger output, HOST_DEBUG, says at which rate each play
# streamed) where the new song of the first start, which holds no rate,
# streamed at 44100; the song saved and opened in a new run streams at
# 48000 Hz again and the menu checks 48000.
# Usage: song-rate-end-to-end.sh KESTROM [bare|openbox]
# Exits 77 (skipped) when Xvfb or xdotool (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
source "$(dirname "$0")/driver-page.sh"
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_DEBUG=1
# Preferences as after a first run that chose the Null ASIO driver.
null_driver_prefs

logged() { [[ $(grep -c "$1" "$work/log.txt") -ge $2 ]]; }
# Play until the driver says it streams, then Stop until it says it stopped.
play_and_stop() {
  xkey "$frame" KP_0
  wait_until 10 logged 'asio Null: streaming started' "$1" || fail "Play started no streaming on the Null driver"
  xkey "$frame" Return
  wait_until 10 logged 'asio Null: streaming stopped' "$1" || fail "Stop did not stop the streaming"
}
rates() { grep -o 'asio Null: streaming started at [0-9]* Hz' "$work/log.txt" | awk '{print $6}' | tr '\n' ' '; }
# Audio > Sample Rate (the menu's fourth item) and its submenu item N (to the
# right of it, its first item on the same row).
audio_menu() {
  focus_frame || fail "no keyboard"
  xdo "$frame" mousemove --window "$frame" 86 9 click 1
  wait_until 5 menu_shown || fail "the Audio menu did not open"
  settle "$frame"
}
sample_rate_item() {
  audio_menu
  xdo "$frame" mousemove --window "$frame" 110 $((31 + 3 * 17)) click 1
  settle "$frame"
  screenshot "sample-rate-menu-$mode-$1"
  # Along the item's row into the submenu, then down to its item N.
  xdo "$frame" mousemove --window "$frame" 255 $((31 + 3 * 17))
  xdo "$frame" mousemove --window "$frame" 255 $((31 + 3 * 17 + ($1 - 1) * 17)) click 1
}

start
play_and_stop 1
sample_rate_item 2
play_and_stop 2
[[ "$(rates)" == "44100 48000 " ]] || fail "the driver did not take the song's rate: $(rates)"
menu_save_as rated
quit
python3 - "$work/rated.MSP" <<'PY' || fail "the saved song does not hold its rate"
import sys
d = open(sys.argv[1], 'rb').read()
codes = [int.from_bytes(d[o:o + 2], 'little', signed=True) for o in (336, 338)]
print('rate codes', codes)
assert codes[0] + 49876 == 48000, codes
PY

# A new run with the song: it streams at the song's rate.
"$program" "$work/rated.MSP" >>"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO")
[[ -n "$frame" ]] || fail "the sequencer shows no window with the song"
focus_frame || fail "the frame did not get the keyboard"
play_and_stop 3
[[ "$(rates)" == "44100 48000 48000 " ]] || fail "the reopened song did not stream at its rate: $(rates)"
# The submenu checks the song's rate: dark pixels of the check mark left of
# " 48000", none left of " 44100".
checked_row() {
  convert "$work/sample-rate-menu-$mode-reopened.png" "$work/menu.ppm" || return 1
  python3 - "$work/menu.ppm" "$helpers" "$wx" "$wy" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
wx, wy = int(sys.argv[3]), int(sys.argv[4])
def marks(row):
    y0 = wy + 31 + 3 * 17 + row * 17 - 6
    return sum(1 for y in range(y0, y0 + 12) for x in range(wx + 226, wx + 240) if sum(p.at(x, y)) < 200)
print(marks(0), marks(1))
PY
}
audio_menu
xdo "$frame" mousemove --window "$frame" 110 $((31 + 3 * 17)) click 1
settle "$frame"
window_origin "$frame" || fail "the main window has no place on the screen"
screenshot "sample-rate-menu-$mode-reopened" || fail "no screenshot"
read -r at44 at48 <<<"$(checked_row)"
echo "check mark pixels: 44100 ${at44:-?}, 48000 ${at48:-?}"
[[ -n "${at48:-}" ]] && ((at44 == 0 && at48 > 4)) || fail "the Sample Rate menu does not check the song's rate"
xkey "$frame" Escape
xkey "$frame" Escape
quit
grep 'asio Null: streaming started' "$work/log.txt"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/sample-rate-menu-*.png "$KEEP_SHOTS"/
echo "ok ($mode)"
