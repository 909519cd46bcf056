#!/usr/bin/env bash
# A one-track song made by mido with notes on MIDI channels 1, 2 and 10,
# opened in the sequencer under a virtual X display (bare or under
# openbox): its sequence selected and split by Functions > Demix > Demix by
# Event Channel, the song saved with File > Save As. The saved song, written
# out as a Standard MIDI File by the song tool and read by mido, holds three
# sequences, one for each channel, the new ones named "*Demixed 02" and
# "*Demixed 10". Screenshots stay in $KEEP_SHOTS when that is set. Exits 77
# (skipped) when a tool is missing.
set -u
program="$1"
mode="${2:-bare}"
notes_tool="$3"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../editors/tests/editor-session.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# One track: C on channel 1, E on channel 2, the bass drum on channel 10.
"$python" - "$work/mixed.mid" <<'PY' || exit 1
import sys, mido
mid = mido.MidiFile(type=1, ticks_per_beat=480)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
t = mido.MidiTrack()
t.append(mido.MetaMessage('track_name', name='Mixed', time=0))
for bar in range(2):
    for channel, note in ((0, 60), (1, 64), (9, 36)):
        t.append(mido.Message('note_on', channel=channel, note=note, velocity=100, time=0))
    t.append(mido.Message('note_off', channel=0, note=60, velocity=0, time=480))
    t.append(mido.Message('note_off', channel=1, note=64, velocity=0, time=0))
    t.append(mido.Message('note_off', channel=9, note=36, velocity=0, time=0))
    t.append(mido.MetaMessage('text', text='rest', time=480))
mid.tracks += [tempo, t]
mid.save(sys.argv[1])
PY

shot() {
  screenshot "$1" || return 1
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/$1.png" "$KEEP_SHOTS/demix-$mode-$1.png"
  return 0
}
sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shot failed
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}

"$program" "$work/mixed.mid" >"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
settle "$frame"
shot opened

# The sequence selected (Select All); Functions > Demix > Demix by Event
# Channel from the menu bar's keys.
xdo "$frame" mousemove --window "$frame" 405 152 click 1
xkey "$frame" ctrl+a
xkey "$frame" alt+u
for _ in 1 2 3; do xkey "$frame" Down; done
xkey "$frame" Right
shot demix-menu
xkey "$frame" x
settle "$frame"
shot demixed

# File > Save As "demixed".
song="$work/demixed.MSP"
editor_save_as demixed || fail "no $song"
export_smf() { "$notes_tool" "$song" "$work/out.mid" >"$work/notes.txt" 2>&1; }
wait_until 5 export_smf || fail "the saved song could not be read: $(cat "$work/notes.txt")"

# Three sequences, one for each channel, in the export.
"$python" - "$work/out.mid" <<'PY' || fail "the demixed song is not one sequence per channel"
import sys, mido
mid = mido.MidiFile(sys.argv[1])
found = {}
for track in mid.tracks:
    name = next((m.name for m in track if m.type == 'track_name'), '')
    channels = sorted({m.channel for m in track if m.type == 'note_on' and m.velocity > 0})
    notes = sorted({m.note for m in track if m.type == 'note_on' and m.velocity > 0})
    if channels:
        found[name] = (channels, notes)
        print(name, 'channels', [c + 1 for c in channels], 'notes', notes, 'count',
              sum(1 for m in track if m.type == 'note_on' and m.velocity > 0))
want = {(0,): [60], (1,): [64], (9,): [36]}
got = {tuple(c): n for c, n in found.values()}
if got != want:
    print('expected one sequence for each of channels 1, 2 and 10, got', found)
    sys.exit(1)
# The song tool writes a name's spaces as '_'.
names = sorted(n.replace('_', ' ') for n in found)
if not any(n.endswith('*Demixed 02') for n in names) or not any(n.endswith('*Demixed 10') for n in names):
    print('the new sequences are not named with their channel:', names)
    sys.exit(1)
PY
echo "demix: one sequence for each of channels 1, 2 and 10 in the saved song"

# Quit.
xkey "$frame" alt+F4
question=$(second_window "$frame")
[[ -n "$question" ]] && { click_control "$question" 101 || fail "the question has no Don't save button"; }
ends "$sequencer" || fail "the sequencer did not quit cleanly"
echo "PASS ($mode)"
