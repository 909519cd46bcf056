# The wave player's key map window driven by X events, for its end-to-end
# scripts: sourced with the script's arguments (KESTROM MODE) and $shots
# set, it starts the X session (openbox in "openbox" mode) and gives the
# sequencer's session, the screen's pixels, the window opened on the WAVE
# track, key C5 given a tone and played, and the WAV-file output's bytes.
# Skips the test (exit 77) when Xvfb, xdotool, sox, ImageMagick or numpy is
# missing.
program="$1"
mode="${2:-bare}"
built="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../../../trelvo/app/tests/xvfb-display.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../../shell/tests/sequencer-session.sh"
pixel_session

# The audio library beside the program's own copy, for the scripts whose
# sequencer loads it.
library_beside_program() {
  ln "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" 2>/dev/null ||
    cp "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" || exit 1
}
# A 440 Hz tone of SECONDS at -6 dB in $work/tone.wav: tone SECONDS.
tone() { sox -n -r 44100 -b 16 -c 1 "$work/tone.wav" synth "$1" sine 440 gain -6 || exit 1; }

# The colour of the screen pixel X, Y as six hex digits.
pixel() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" - "$work/now.ppm" "$1" "$2" <<'PY'
import sys
from xsession import Picture
print('%02x%02x%02x' % Picture(sys.argv[1]).at(int(sys.argv[2]), int(sys.argv[3])))
PY
}
# Clicks at X, Y of the frame's client area.
click_at() { xdo "$frame" mousemove $((wx + $1)) $((wy + $2)) click 1; }

# Key C5 (84) is the 13th row of the window. Its filter button (the inner
# square white while the filter is on) shows once it has a file.
c5=283
filter_on() { [[ "$(pixel $((wx + 389)) $((wy + c5)))" == "ffffff" ]]; }
filter_off() { [[ "$(pixel $((wx + 389)) $((wy + c5)))" == "909090" ]]; }

# The key map window opened by a double click on the name of the started
# sequencer's WAVE track (17); it shows the light row of B5 (the C rows are
# darker).
open_key_map() {
  window_origin "$frame" || fail "the frame has no place"
  xdo "$frame" mousemove $((wx + 215)) $((wy + 416)) click --repeat 2 --delay 60 1
  rows_shown() { [[ "$(pixel $((wx + 295)) $((wy + 129)))" == "f0f0e8" ]]; }
  wait_until 10 rows_shown || fail "the double click on the WAVE track opened no key map window"
}
# A click on C5's file name column opens the open dialog, where the tone is
# chosen; the row shows the file with its filter on.
assign_c5() {
  click_at 85 $c5
  file_dialog "^Open$" "$work/tone.wav" "a click on C5's file name" dialog
  wait_until 5 filter_on || fail "C5 shows no file with its filter on after the file was chosen"
}
# The window's Device menu gives the wave player the WAV-file output (None,
# the primary driver, the WAV file).
choose_file_output() {
  click_at 155 68
  xkey "$frame" Down Down Down Return
  settle "$frame"
}

# The bytes written to the WAV-file output so far, and whether they are N
# or more.
written() { stat -c %s "$HOST_AUDIO_OUT.partial" 2>/dev/null || echo 0; }
written_beyond() { (($(written) >= $1)); }
# A press on the note name of the key in row Y; status 0 when the output
# grew past 0.8 MB (the tone and what follows) within 20 s. Keys hold by
# default: the key plays to the end of its file.
press_key() {
  local status
  xdo "$frame" mousemove $((wx + 35)) $((wy + $1)) mousedown 1
  wait_until 20 written_beyond 800001
  status=$?
  xdo "$frame" mouseup 1
  return $status
}
# Quits without saving the song; the WAV-file output is closed.
quit_closing_output() {
  quit_unsaved
  wait_file "$HOST_AUDIO_OUT" || fail "the WAV-file output was not closed"
}
