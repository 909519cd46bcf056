#!/usr/bin/env bash
# A second start of the sequencer with a file, under a virtual X display
# (bare, or under openbox): the sequencer runs with one MIDI file written by
# mido; a second start from another folder, given another file by a
# relative name with blanks and brackets, must end by itself at once (no
# alert waiting for a click) and the running sequencer must open that file
# as File > Open would: played, its notes (keys 70 and 72, not the first
# file's 60) reach the MIDI file device. A second start without a file
# still says that the program is running.
# Exits 77 (skipped) when Xvfb, xdotool, sox or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
need_mido_python
[[ "$mode" == openbox ]] && start_openbox

export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"
mkdir -p "$work/elsewhere"
"$python" - "$work/first.mid" "$work/second song (2).mid" <<'PY' || exit 1
import sys, mido
for name, keys in ((sys.argv[1], (60, 62)), (sys.argv[2], (70, 72))):
    mid = mido.MidiFile(type=1, ticks_per_beat=480)
    track = mido.MidiTrack()
    track.append(mido.MetaMessage('track_name', name='Tune', time=0))
    for key in keys:
        track.append(mido.Message('note_on', channel=0, note=key, velocity=90, time=0))
        track.append(mido.Message('note_off', channel=0, note=key, velocity=0, time=480))
    mid.tracks.append(track)
    mid.save(name)
PY

watch_drawing
"$program" "$work/first.mid" >"$work/log.txt" 2>&1 &
first=$!
fail() { echo "FAIL: $*"; cat "$work/log.txt" "$work/second.txt" 2>/dev/null; kill "$first" 2>/dev/null; exit 1; }
window=$(find_window "Kestrom")
[[ -n "$window" ]] || fail "no program window"

# The second start, from another folder with a relative name.
(cd "$work/elsewhere" && exec "$program" "../second song (2).mid") >"$work/second.txt" 2>&1 &
second=$!
wait_until 20 not kill -0 "$second" 2>/dev/null || { kill "$second"; fail "the second start did not end (it waits for an alert)"; }
wait "$second" || fail "the second start ended with status $?"
settle "$window" || fail "the sequencer did not settle after the hand-over"
screenshot handed

# Played from the start: the handed file's notes.
xkey "$window" KP_0
wait_log "$work/midi.txt" ' 90 46 [1-9A-F]' 10 || { cat "$work/midi.txt" 2>/dev/null | head; fail "the handed file did not play"; }
wait_log "$work/midi.txt" ' 90 48 [1-9A-F]' 10 || fail "the handed file's second note did not play"
if grep -qE ' 90 3C [1-9A-F]' "$work/midi.txt"; then fail "the first file played, not the handed one"; fi
xkey "$window" Return
echo "a second start handed its file over and ended; the running sequencer played it"

# Without a file the second start still tells the user, and waits for the
# answer.
"$program" >"$work/third.txt" 2>&1 &
third=$!
shows_alert() {
  local w
  for w in $(xdotool search --pid "$third" 2>/dev/null); do
    viewable "$w" && shows "$w" '[A-Za-z]+' '.*already running.*' && { echo "$w"; return 0; }
  done
  return 1
}
wait_until 20 shows_alert >/dev/null || fail "a second start without a file showed no alert"
alert=$(shows_alert)
drawn "$alert" alert || fail "the alert is not drawn as the program drew it"
xkey "$alert" Return
ends "$third" || fail "the second start without a file did not end after its alert"

# The alert had the keyboard: it goes back to the sequencer.
xdo "$window" windowfocus --sync "$window"
xkey "$window" alt+F4
# A song imported from a file may ask before it is closed: not saved.
box=$(second_window "$window")
[[ -n "$box" ]] && click_control "$box" 101
ends "$first" || exit 1
exit 0
