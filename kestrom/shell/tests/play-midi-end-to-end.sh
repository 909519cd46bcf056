#!/usr/bin/env bash
# Opens a MIDI file written by mido in the sequencer under a virtual X
# display, presses Play (keypad 0) and compares what the MIDI file device
# logged with the times mido computes for the file: the notes in order, each
# within 2 ms of its time relative to the first note, all on the port of the
# tracks' instrument (the first output port). On a loaded machine a late
# run is measured again, three runs at most, before the code is blamed.
# Exits 77 (skipped) when Xvfb, xdotool, sox or mido is missing.
set -u
program="$1"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"

# A python that has mido (the one on the path may be another installation).
need_mido_python

export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# Type 1, 120 BPM: a tempo track and eight eighth notes on channel 1.
"$python" - "$work/eighths.mid" "$work/expected.txt" <<'PY' || exit 1
import sys, mido
from midi_song import write_song
write_song(sys.argv[1], [('Eighths', [(240 * i, 240, 60 + i, 80 + 5 * i, 0) for i in range(8)])])
# The times mido computes, in ms from the start of the file.
now = 0.0
with open(sys.argv[2], 'w') as out:
    for m in mido.MidiFile(sys.argv[1]):
        now += m.time
        if m.type in ('note_on', 'note_off'):
            out.write('%.3f %s\n' % (now * 1000, m.hex()))
PY

attempt() {
  rm -f "$work/midi.txt"
  "$program" "$work/eighths.mid" >"$work/log.txt" 2>&1 &
  local seq=$!
  local window
  window=$(find_window "Kestrom")
  [[ -n "$window" ]] || { echo "FAIL: no program window"; cat "$work/log.txt"; kill "$seq"; return 2; }
  xkey "$window" KP_0
  # Played out when the last note-off is in the log (the file lasts 2 s).
  wait_log "$work/midi.txt" ' 80 43 00$' 10
  xkey "$window" alt+F4
  ends "$seq" || return 2
  "$python" - "$work/expected.txt" "$work/midi.txt" <<'PY'
import sys
expected = []
for line in open(sys.argv[1]):
    ms, *data = line.split()
    expected.append((float(ms), ' '.join(data).upper()))
sent = []
for line in open(sys.argv[2]):
    ms, port, *data = line.split()
    if data and data[0][0] in '89':
        if data[0][0] == '9' and data[-1] == '00':  # a note-on of velocity 0 is a note-off
            data[0] = '8' + data[0][1]
        sent.append((int(ms), int(port), ' '.join(data)))
problems = []
if any(port != 0 for _, port, _ in sent):
    problems.append('notes on other ports: %s' % sorted({p for _, p, _ in sent}))
sent = [s for s in sent if s[1] == 0]
ons = lambda msgs: [m for m in msgs if m.startswith('9')]
if ons([m for _, _, m in sent]) != ons([m for _, m in expected]):
    problems.append('note-ons %s, expected %s' % (ons([m for _, _, m in sent]), ons([m for _, m in expected])))
if sorted(m for _, _, m in sent) != sorted(m for _, m in expected):
    problems.append('%d note messages, expected %d' % (len(sent), len(expected)))
if not problems:
    t0 = sent[0][0] - expected[0][0]
    for ms, m in expected:
        got = next(t for t, _, s in sent if s == m)
        if abs(got - t0 - ms) > 2:
            problems.append('%s at %d ms, expected %.1f ms' % (m, got - t0, ms))
if problems:
    print('FAIL: ' + '; '.join(problems))
    sys.exit(1)
print('played %d note messages at the times mido gives' % len(sent))
PY
}

for run in 1 2 3; do
  attempt
  status=$?
  [[ $status -eq 0 ]] && exit 0
  [[ $status -eq 2 ]] && exit 1
  echo "run $run did not match; measuring again"
done
exit 1
