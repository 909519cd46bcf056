# The sequencer's own copy for the end-to-end runs that read its pictures
# (sourced after xvfb-display.sh, with $program, $mode, $python and $shots,
# the screenshots' name, set): $work/bin/kestrom writes where it is told to
# (the save dialog starts in the folder of the song it opened) and plays
# MIDI into $work/midi.txt; $work/scale.mid holds a scale on track 1 from
# bar 1 and a bass line on track 2 from bar 3. Screenshots and File > Save
# As for the runs.
unset HOST_VIRTUAL_STORE
mkdir -p "$work/bin"
cp "$program" "$work/bin/kestrom" || exit 1
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

"$python" - "$work/scale.mid" <<'PY' || exit 1
import sys
from midi_song import SCALE_AND_BASS, write_song
write_song(sys.argv[1], SCALE_AND_BASS, signature=None)
PY

# A screenshot into $work/NAME.ppm, kept as $KESTROM_SHOTS/$shots-$mode-NAME.png
# when that is set: shot NAME.
shot() {
  import -window root -depth 8 "$work/$1.ppm" 2>/dev/null || return 1
  [[ -n "${KESTROM_SHOTS:-}" ]] && { mkdir -p "$KESTROM_SHOTS"; convert "$work/$1.ppm" "$KESTROM_SHOTS/$shots-$mode-$1.png" 2>/dev/null; }
  return 0
}
# File > Save As from the menu bar, NAME typed into the dialog's name field:
# the song written as $work/NAME.MSP. save_as NAME.
save_as() {
  local dialog
  xdo "$frame" mousemove --window "$frame" 15 9 click 1
  xkey "$frame" a
  dialog=$(find_window "Save Document as:")
  [[ -n "$dialog" ]] || fail "File > Save As showed no dialog"
  click_control "$dialog" 1152 || fail "the save dialog has no name field"
  xkey "$dialog" alt+n
  xtype "$dialog" "$1"
  shows "$dialog" Edit "$1" || fail "the save dialog does not show the name typed"
  click_control "$dialog" 1 || fail "the save dialog has no Save button"
  wait_file "$work/$1.MSP" || fail "no $work/$1.MSP"
}
