#!/usr/bin/env bash
# Opens a MIDI file written by mido (one note per bar, markers "Verse" at
# bar 3 and "Chorus" at bar 6) in the sequencer under a virtual X display
# (bare, or under openbox) and drives the transport window with the mouse:
# a single click on ">>" while stopped goes to the next marker, "<<" to the
# previous one (Play then sends that bar's note first in the file MIDI
# device's log), and the Sync button held down opens the sync menu, whose
# "MIDI Clock Sync" lights the button and "Internal Sync" puts it out.
# Screenshots stay in $KESTROM_SHOTS when that is set. Exits 77 (skipped)
# when Xvfb, xdotool, ImageMagick's import or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
tests="$(cd "$(dirname "$0")" && pwd)"
need_mido_python
[[ "$mode" == openbox ]] && start_openbox

export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# 120 BPM, 4/4: note 60 + n in bar n + 1, markers at bars 3 and 6.
"$python" - "$work/bars.mid" <<'PY' || exit 1
import sys, mido
mid = mido.MidiFile(type=1, ticks_per_beat=480)
meta = mido.MidiTrack()
meta.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
meta.append(mido.MetaMessage('marker', text='Verse', time=2 * 1920))
meta.append(mido.MetaMessage('marker', text='Chorus', time=3 * 1920))
notes = mido.MidiTrack()
notes.append(mido.MetaMessage('track_name', name='Bars', time=0))
for bar in range(8):
    notes.append(mido.Message('note_on', channel=0, note=60 + bar, velocity=90, time=0))
    notes.append(mido.Message('note_off', channel=0, note=60 + bar, velocity=0, time=1920))
mid.tracks += [meta, notes]
mid.save(sys.argv[1])
PY

shot() {
  import -window root -depth 8 "$work/$1.ppm" 2>/dev/null || return 1
  [[ -n "${KESTROM_SHOTS:-}" ]] && { mkdir -p "$KESTROM_SHOTS"; convert "$work/$1.ppm" "$KESTROM_SHOTS/markers-$mode-$1.png" 2>/dev/null; }
  return 0
}

# The lit buttons of a screenshot: their green bars (left, right, y).
lit() {
  "$python" - "$work/$1.ppm" "$tests" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from ppm import Ppm
img = Ppm(sys.argv[1])
for y in range(img.h):
    x = 0
    while x < img.w:
        if img.at(x, y) == (0x40, 0xC0, 0x40):
            x2 = x
            while x2 + 1 < img.w and img.at(x2 + 1, y) == (0x40, 0xC0, 0x40): x2 += 1
            if x2 - x + 1 >= 20: print('lit %d %d %d' % (x, x2, y))
            x = x2 + 1
        else:
            x += 1
PY
}

watch_drawing
"$program" "$work/bars.mid" >"$work/log.txt" 2>&1 &
seq_pid=$!
fail() { echo "FAIL: $*"; kill "$seq_pid" 2>/dev/null; exit 1; }
window=$(find_window "Kestrom")
[[ -n "$window" ]] || { cat "$work/log.txt"; fail "no program window"; }

# The transport window from the Window menu; its Stop button is lit.
stop=""
for _ in $(seq 40); do
  xkey "$window" alt+w
  xkey "$window" r
  for _ in $(seq 20); do
    sleep 0.2
    shot opened || fail "no screenshot"
    stop=$(lit opened | head -1)
    [[ -n "$stop" ]] && break 2
  done
done
read -r _ lx1 lx2 ly <<<"$stop"
[[ -n "${lx1:-}" ]] || fail "the transport window shows no lit Stop button"
bw=$((lx2 - lx1 + 1 + 7))
stop_x=$(( (lx1 + lx2) / 2 ))
row1=$(( ly - 8 ))
row2=$(( ly + 14 ))
rewind_x=$(( stop_x - 2 * bw ))
forward_x=$(( stop_x - bw ))
play_x=$(( stop_x + bw ))
sync_x=$(( stop_x + 2 * bw ))

# Clicks stand 0.8 s apart: never taken for a double click (500 ms).
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.8; }
# The first note-on the log shows after Play (waits up to 5 s).
first_note() {
  local note=""
  for _ in $(seq 50); do
    note=$(awk '$3 ~ /^9/ && $5 != "00" {print $4; exit}' "$work/midi.txt" 2>/dev/null)
    [[ -n "$note" ]] && break
    sleep 0.1
  done
  [[ -n "$note" ]] && echo $((16#$note))
}
play_and_check() {
  local expected="$1" what="$2" got
  : >"$work/midi.txt"
  click "$play_x" "$row1"
  got=$(first_note)
  click "$stop_x" "$row1"
  [[ "$got" == "$expected" ]] || { cat "$work/midi.txt" | head; fail "$what: the first note played is '${got}', expected $expected"; }
  echo "$what: the first note played is $got"
}

click "$forward_x" "$row1"
shot forward || fail "no screenshot"
play_and_check 62 "'>>' to the marker at bar 3"
click "$stop_x" "$row1"  # stop again: back to bar 1
click "$forward_x" "$row1"
click "$forward_x" "$row1"
play_and_check 65 "'>>' twice to the marker at bar 6"
click "$stop_x" "$row1"
click "$forward_x" "$row1"
click "$forward_x" "$row1"
click "$rewind_x" "$row1"
play_and_check 62 "'>>' twice and '<<' to the marker at bar 3"

# The sync menu below the held Sync button, chosen with the keys.
sync_lit() {
  shot "$1" || fail "no screenshot"
  lit "$1" | awk -v x="$sync_x" '$2 <= x && $3 >= x {found = 1} END {exit !found}'
}
# The button held until its menu shows; the entry chosen by the keys, each
# handled before the next; released once the menu is gone.
choose_sync() {
  xdotool mousemove "$sync_x" "$row2" mousedown 1
  wait_until 5 menu_shown || { xdotool mouseup 1; fail "holding Sync showed no menu"; }
  shot "menu-$1"
  for _ in $(seq "$1"); do xdo "$window" key Down || fail "the menu took no Down key"; done
  xdo "$window" key Return
  wait_until 5 not menu_shown || fail "Return left the sync menu open"
  xdotool mouseup 1
}
sync_lit before && fail "the Sync button is lit with internal sync"
choose_sync 3
lit_now=""
for _ in $(seq 20); do sync_lit clock && { lit_now=1; break; }; sleep 0.2; done
[[ -n "$lit_now" ]] || fail "'MIDI Clock Sync' left the Sync button unlit"
choose_sync 1
out=""
for _ in $(seq 20); do sync_lit internal || { out=1; break; }; sleep 0.2; done
[[ -n "$out" ]] || fail "'Internal Sync' left the Sync button lit"
echo "sync menu: MIDI Clock Sync lit the button, Internal Sync put it out"

kill "$seq_pid" 2>/dev/null
wait "$seq_pid" 2>/dev/null
echo "PASS"
