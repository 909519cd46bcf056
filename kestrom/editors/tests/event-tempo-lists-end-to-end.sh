#!/usr/bin/env bash
# The event list and the tempo list driven with the mouse and keys on a
# virtual X display (bare, or under openbox). A MIDI file of four notes at
# velocity 90, a volume controller and 120 BPM written by mido, read by the
# sequencer's own loader and its sequence cabled to a channel strip fader
# (tests/tools/SongFader.cpp), opens; in the sequence's event list
# (Windows > Open Event List, Control+2) a double click on the second
# note's velocity types 110, the third note's velocity dragged up with the
# mouse grows by one every 3 pixels, and a click on the controller's number
# opens the popup of the names the fader gives, where the keyboard chooses
# "10 = Pan"; in the tempo list (Windows > Open Tempo List) a double click
# on the tempo types 90. The song saved with File > Save As,
# read back by the sequencer's own loader (tests/tools/SongEvents.cpp),
# holds the velocities, the controller and the tempo; the same song written as a Standard
# MIDI File and read by mido has the note at its tick and pitch with the
# typed velocity, and the tempo in its set_tempo meta event. Every step
# waits for the program to have handled its input, with a deadline.
# Screenshots stay in $KESTROM_SHOTS when that is set. Exits 77 (skipped)
# when Xvfb, xdotool, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
events="$3"
fader_tool="$4"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
source "$(dirname "$0")/editor-session.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox
watch_drawing

# The save dialog starts in the folder of the MIDI file.
unset HOST_VIRTUAL_STORE
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

"$python" - "$work/scale.mid" <<'PY' || exit 1
import sys, mido
mid = mido.MidiFile(type=1, ticks_per_beat=480)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
scale = mido.MidiTrack()
scale.append(mido.MetaMessage('track_name', name='Scale', time=0))
for note in (60, 62, 64, 65):
    scale.append(mido.Message('note_on', channel=0, note=note, velocity=90, time=0))
    scale.append(mido.Message('note_off', channel=0, note=note, velocity=0, time=480))
scale.append(mido.Message('control_change', channel=0, control=7, value=100, time=0))
mid.tracks += [tempo, scale]
mid.save(sys.argv[1])
PY
"$fader_tool" "$work/scale.mid" "$work/scale.MSP" >"$work/fader.txt" 2>&1 || { cat "$work/fader.txt"; echo "FAIL ($mode): no song with a fader"; exit 1; }

shot() {
  import -window root -depth 8 "$work/$1.png" 2>/dev/null || return 1
  [[ -n "${KESTROM_SHOTS:-}" ]] && { mkdir -p "$KESTROM_SHOTS"; cp "$work/$1.png" "$KESTROM_SHOTS/lists-$mode-$1.png"; }
  return 0
}
# Types TEXT into the field at X, Y of the frame: a double click opens its
# entry (the frame keeps the keyboard), Control+A, the text, Return.
type_field() {
  xdo "$frame" mousemove --window "$frame" "$1" "$2" click --repeat 2 --delay 80 1
  wait_focus "$frame" 10 || fail "the frame lost the keyboard"
  shot "$3-entry"
  xkey "$frame" ctrl+a
  xtype "$frame" "$4"
  xkey "$frame" Return
  shot "$3-typed"
}

"$program" "$work/scale.MSP" >"$work/log.txt" 2>&1 &
pid=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
wait_focus "$frame" 10 || fail "the frame never had the keyboard"

# The Scale object selected in the arrange, then its event list: the
# parameter box, the header column, the rows from x 230; the second
# note's velocity at 523, 124 of the frame.
xdo "$frame" mousemove --window "$frame" 184 127 click 1
xkey "$frame" ctrl+2
shot event-list || fail "no screenshot"
type_field 523 124 velocity 110
echo "event list: velocity 110 typed on the second note"
# The third note's velocity dragged 15 pixels up: five steps, 95.
row3=$((124 + 16))
xdo "$frame" mousemove --window "$frame" 523 "$row3" mousedown 1
for dy in 1 4 7 10 13 15; do xdo "$frame" mousemove --window "$frame" 523 $((row3 - dy)); done
xdo "$frame" mouseup 1
shot velocity-dragged
echo "event list: the third note's velocity dragged up by 5"

# The controller's row, the fifth, names it by the fader: a click on its
# number (486 of the frame) opens the popup of names, 16 a submenu; the
# first submenu, then "10 = Pan", its eleventh item.
row5=$((124 + 3 * 16))
xdo "$frame" mousemove --window "$frame" 486 "$row5" click 1
wait_until 10 menu_shown || fail "a click on the controller's number opened no popup"
shot controller-popup
xdo "$frame" key Down || fail "the popup took no Down key"
xdo "$frame" key Right
for _ in $(seq 11); do xdo "$frame" key Down; done
shot controller-name
xdo "$frame" key Return
wait_until 5 not menu_shown || fail "Return left the popup open"
shot controller-chosen
echo "event list: controller 10 chosen by its name"

# The tempo list from the Windows menu: its only tempo event's tempo at
# 326, 265 of the frame (the window moved up onto the 1024 x 768 screen).
xkey "$frame" alt+w
xkey "$frame" p
shot tempo-list
type_field 326 265 tempo 90
echo "tempo list: tempo 90 typed"

# File > Save As into the MIDI file's folder.
song="$work/lists.MSP"
editor_save_as lists
read_events() { "$events" "$song" "$work/exported.mid" >"$work/events.txt" 2>"$work/events-error.txt"; }
wait_until 10 read_events || { cat "$work/events-error.txt"; fail "the saved song does not open"; }
cat "$work/events.txt"
expect() { grep -qx "$1" "$work/events.txt" || fail "the saved song lacks \"$1\""; }
expect "tempo 1 1 0 900000"
expect "note 0 60 90 960"
expect "note 960 62 110 960"
expect "note 1920 64 95 960"
expect "control 3840 1 10 100"
[[ $(grep -c '^tempo ' "$work/events.txt") -eq 1 ]] || fail "the saved song holds other tempo events"
echo "the saved song holds velocity 110 on the second note, controller 10 and tempo 90"

"$python" - "$work/exported.mid" <<'PY' || fail "the exported MIDI file does not hold the note and the tempo"
import sys, mido
mid = mido.MidiFile(sys.argv[1])
tempos, notes = [], []
for track in mid.tracks:
    t = 0
    for m in track:
        t += m.time
        if m.type == 'set_tempo':
            tempos.append((t, m.tempo))
        if m.type == 'note_on' and m.velocity > 0:
            notes.append((t, m.note, m.velocity))
print('tempos', tempos, 'notes', notes, 'ticks per beat', mid.ticks_per_beat)
ok = tempos == [(0, 666667)] and (960, 62, 110) in notes and (1920, 64, 95) in notes and mid.ticks_per_beat == 960
sys.exit(0 if ok else 1)
PY
echo "mido reads the exported file: tempo 666667 us a quarter (90 BPM), note 62 at tick 960 with velocity 110"

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
