#!/usr/bin/env bash
# Opens a MIDI file written by mido in the sequencer under a virtual X
# display (bare, or under openbox) and uses the small windows as a user
# does: the on-screen keyboard (a drag across its keys plays them on the
# record track's instrument, one note-off for each note-on, in the file MIDI
# device's log), the goto-position window (a typed bar position locates the
# song: Play starts with the note there) and the tempo window (a typed song
# tempo of 60 plays the scale a second per note), and the parameter box of
# a track's instrument (a volume typed into it is sent at once). Screenshots stay in
# $KESTROM_SHOTS when that is set. Exits 77 (skipped) when Xvfb, xdotool,
# ImageMagick's import or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox

export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# 120 BPM: a C major scale in quarters on channel 1.
"$python" - "$work/scale.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
write_song(sys.argv[1], [('Scale', run((60, 62, 64, 65, 67, 69, 71, 72), 480))], signature=None)
PY

shot() {
  import -window root -depth 8 "$work/$1.png" 2>/dev/null || return 1
  [[ -n "${KESTROM_SHOTS:-}" ]] && { mkdir -p "$KESTROM_SHOTS"; cp "$work/$1.png" "$KESTROM_SHOTS/small-windows-$mode-$1.png"; }
  return 0
}
# The note-ons (velocity above 0) of channel 1 on port 0: "time note velocity".
notes_on() { awk '$2 == 0 && $3 == "90" && $5 != "00" {print $1, $4, $5}' "$work/midi.txt"; }
notes_off() { awk '$2 == 0 && (($3 == "90" && $5 == "00") || $3 == "80") {print $1, $4}' "$work/midi.txt"; }
# Play (keypad 0) from where the song stands until N notes have sounded
# (20 s at most), then Stop.
enough_notes() { (( $(notes_on | grep -c .) >= $1 )); }
play_notes() {
  : >"$work/midi.txt"
  xkey "$window" KP_0
  wait_until 20 enough_notes "$1"
  xkey "$window" Return
}

"$program" "$work/scale.mid" >"$work/log.txt" 2>&1 &
seq_pid=$!
fail() { echo "FAIL: $*"; kill "$seq_pid" 2>/dev/null; exit 1; }
window=$(find_window "Kestrom")
[[ -n "$window" ]] || { cat "$work/log.txt"; fail "no program window"; }
# The start-up splash carries the program's name too: looked up again once
# it is gone.
window=$(find_window "Kestrom")

# The record track: a click on the first track's icon in the track column
# (its instrument is what the keyboard plays).
xdo "$window" mousemove --window "$window" 184 127 click 1
xkey "$window" alt+w
xkey "$window" b
keyboard=$(find_window "Keyboard")
[[ -n "$keyboard" ]] || fail "no keyboard window"
shot keyboard || fail "no screenshot"

# A press on G1 (x 50 of the smallest size, 25 of 40 pixels down:
# velocity 79), dragged right over A1 and B1 to C2, released.
: >"$work/midi.txt"
xdo "$keyboard" mousemove --window "$keyboard" 50 25 mousedown 1
for x in 62 74 86; do
  xdo "$keyboard" mousemove --window "$keyboard" "$x" 25
done
shot keyboard-held
xdo "$keyboard" mouseup 1
on=$(notes_on | awk '{print $2, $3}' | tr '\n' ' ')
[[ "$on" == "2B 4F 2D 4F 2F 4F 30 4F " ]] || { cat "$work/midi.txt"; fail "the keyboard played '$on', expected G1 A1 B1 C2 at velocity 79"; }
off=$(notes_off | awk '{print $2}' | tr '\n' ' ')
[[ "$off" == "2B 2D 2F 30 " ]] || { cat "$work/midi.txt"; fail "the keyboard's note-offs were '$off'"; }
# Each note ends before the next one starts.
"$python" - "$work/midi.txt" <<'PY' || fail "a keyboard note was not ended before the next began"
import sys
held = set()
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 5 or f[1] != '0' or f[2] not in ('80', '90'): continue
    on = f[2] == '90' and f[4] != '00'
    if on:
        if held: sys.exit(1)
        held.add(f[3])
    else:
        held.discard(f[3])
sys.exit(1 if held else 0)
PY
echo "keyboard: G1 A1 B1 C2 played on channel 1, port 0, each ended before the next"

# A double click (with Shift) on the first track's name (before other
# windows cover it) opens its instrument's parameter box at the mouse; 90 typed into its Vol row is sent
# at once: controller 7 with 90 on channel 1, port 0.
xdo "$window" mousemove --window "$window" 240 127 keydown shift click --repeat 2 --delay 60 1 keyup shift
shot parameters || fail "no screenshot"
: >"$work/midi.txt"
xdo "$window" mousemove --window "$window" 410 238 click 1
xkey "$window" ctrl+a
xtype "$window" "90"
xkey "$window" Return
shot parameters-entered
wait_log "$work/midi.txt" ' 0 B0 07 5A$' 5 || { cat "$work/midi.txt"; fail "typing 90 into the parameter box's Vol row sent no controller 7 of 90 on channel 1, port 0"; }
grep -q ' B[1-9A-F] 07 ' "$work/midi.txt" && fail "the volume went out on another channel"
echo "parameter box: Vol 90 typed, controller 7 of 90 sent on channel 1, port 0"

# Goto Position (G): the position field takes the typing; bar 2 and Return.
xdo "$window" mousemove --window "$window" 400 440 click 1
xkey "$window" g
shot goto || fail "no screenshot"
xtype "$window" "2 1 1 1"
xkey "$window" Return
shot goto-entered
play_notes 1
first=$(notes_on | head -1 | awk '{print $2}')
[[ "$first" == "43" ]] || { cat "$work/midi.txt"; fail "Play after goto bar 2 began with note '$first', expected 43 (G of bar 2)"; }
echo "goto position: bar 2 entered, Play began with G"

# The tempo window (Audio > Time Machine; the Audio title has no letter of
# its own: Options is opened, Left goes to Audio): the song tempo row, 60
# typed in.
xkey "$window" alt+o
xkey "$window" Left
xkey "$window" m
shot tempo || fail "no screenshot"
xdo "$window" mousemove --window "$window" 316 305 click 1
xkey "$window" ctrl+a
xtype "$window" "60"
xkey "$window" Return
shot tempo-entered
# Back to bar 1 through the position window (the arrange takes the key),
# then Play.
xdo "$window" mousemove --window "$window" 400 440 click 1
xkey "$window" g
xtype "$window" "1 1 1 1"
xkey "$window" Return
play_notes 4
times=$(notes_on | awk '{print $1}')
count=$(echo "$times" | grep -c .)
(( count >= 3 )) || { cat "$work/midi.txt"; fail "only $count notes were played at the new tempo"; }
"$python" - $times <<'PY' || fail "the notes were not a second apart at tempo 60"
import sys
t = [int(v) for v in sys.argv[1:]]
gaps = sorted(b - a for a, b in zip(t, t[1:]))
median = gaps[len(gaps) // 2]
print('note gaps at tempo 60 (ms):', gaps)
sys.exit(0 if 850 <= median <= 1250 else 1)
PY
echo "tempo window: the song tempo 60 plays the scale a second per note"

kill "$seq_pid" 2>/dev/null
wait "$seq_pid" 2>/dev/null
exit 0
