# The sequencer's own copy for the end-to-end runs that read its pictures
# (sourced after xvfb-display.sh, with $program, $mode, $python and $shots,
# the screenshots' name, set): $work/bin/kestrom writes where it is told to
# (the save dialog starts in the folder of the song it opened) and plays
# MIDI into $work/midi.txt; $work/scale.mid holds a scale on track 1 from
# bar 1 and a bass line on track 2 from bar 3.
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
