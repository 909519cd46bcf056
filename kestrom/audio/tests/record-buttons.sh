# The arrange's record buttons for the recording end-to-end runs (sourced
# after the X session, with $frame, $helpers and $HOST_DISPLAY_DUMP set):
# found in the frame's picture, and the first track armed by a click that
# answers the record path question; the runs' input noise and song; Record
# and Stop timed by the output device.

# Stereo noise for the WAV-file input device (numpy's generator from SEED,
# samples below PEAK): record_noise FILE SECONDS SEED PEAK.
record_noise() {
  "$python" - "$@" <<'PY'
import sys, wave, numpy as np
path, seconds, seed, peak = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
d = np.random.default_rng(seed).integers(-peak, peak, size=(seconds * 44100, 2), dtype=np.int16)
w = wave.open(path, 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(d.astype('<i2').tobytes()); w.close()
PY
}
# A song of COUNT tracks "Voice 1".. on channels 1.., one note each at bar
# 21: voices_song FILE COUNT.
voices_song() {
  "$python" - "$1" "$2" <<'PY'
import sys, mido
mid = mido.MidiFile(type=1, ticks_per_beat=480)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
mid.tracks.append(tempo)
for n in range(1, int(sys.argv[2]) + 1):
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('track_name', name='Voice %d' % n, time=0))
    t.append(mido.Message('note_on', channel=n - 1, note=60, velocity=90, time=38400))
    t.append(mido.Message('note_off', channel=n - 1, note=60, velocity=0, time=480))
    mid.tracks.append(t)
mid.save(sys.argv[1])
PY
}

# The record buttons: 15-pixel frames beside the mute buttons, one pair a
# track row, found in the frame's picture (top to bottom: "x y" of each R).
record_buttons() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
frames = {(0x60, 0x60, 0x60), (0xD0, 0x30, 0x30), (0xE0, 0x90, 0x20)}
def edge(x, y):
    return all(p.at(x, y + d) in frames for d in range(-4, 5))
rows = []
for y in range(5, p.h - 5):
    xs = [x for x in range(1, p.w - 16) if edge(x, y) and edge(x + 14, y) and p.at(x + 7, y) not in frames]
    pairs = [x for x in xs if x + 15 in xs]
    if pairs and not any(abs(y - r[1]) < 12 for r in rows):
        rows.append((pairs[0] + 15 + 7, y))
for x, y in rows:
    print(x, y)
PY
}
# Whether the record button at X Y (frame coordinates) is lit.
lit() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" "$1" "$2" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
x, y = int(sys.argv[3]), int(sys.argv[4])
sys.exit(0 if p.at(x - 4, y - 3) == (0xD0, 0x30, 0x30) else 1)
PY
}
# Track 1 armed by its record button: with no record path yet the save
# dialog asks for one, given the base name NAME. Sets r1x r1y (its button
# in the frame).
arm_first_track() {
  one_row() { [[ $(record_buttons 2>/dev/null | wc -l) -ge 1 ]]; }
  wait_until 20 one_row || fail "the track list shows no record button: $(record_buttons)"
  declare -F shot >/dev/null && shot "song-opened"
  read -r r1x r1y < <(record_buttons | sed -n 1p)
  window_origin "$frame" || fail "no frame origin"
  xdo "$frame" mousemove $((wx + r1x)) $((wy + r1y)) click 1
  local dialog
  dialog=$(find_window "Recording. Save as:")
  [[ -n "$dialog" ]] || fail "arming track 1 asked for no record path"
  declare -F shot >/dev/null && shot "path-question"
  click_control "$dialog" 1152 || fail "the path question has no name field"
  xkey "$dialog" alt+n
  xtype "$dialog" "$1"
  shows "$dialog" Edit "$1" || fail "the path question does not show the name typed"
  click_control "$dialog" 1 || fail "the path question has no Save button"
  wait_gone "$dialog" || fail "the path question stayed"
  wait_until 10 lit "$r1x" "$r1y" || fail "track 1's record button is not lit after arming"
}

# Recordings last for the output device's time: the bytes it has written.
# Its file grows as out.wav.partial while it plays; after a recording it may
# reopen and write out.wav itself. output_playing waits for the first.
output_playing() {
  partial="$work/out.wav.partial"
  wait_file "$partial" 20 || fail "the output device writes nothing"
}
played() { [[ -e "$partial" ]] && stat -c %s "$partial" || stat -c %s "$work/out.wav"; }
# Record (keypad *) from the frame.
record_start() {
  focus_frame || fail "no keyboard"
  record_from=$(played)
  xkey "$frame" KP_Multiply
}
# Stop (Enter) once the output device has played SECONDS s since Record, at
# most WAIT s (WHAT, if given, names the recording in the failure):
# record_until SECONDS WAIT [WHAT].
record_until() {
  long_enough() {
    local now
    now=$(played)
    ((now < record_from)) && record_from=0
    ((now - record_from >= $1 * 44100 * 4))
  }
  wait_until "$2" long_enough "$1" || fail "the output device did not play $1 s while recording${3:+ $3}"
  xkey "$frame" Return
}
# Record, then Stop: record_for SECONDS WAIT [WHAT].
record_for() {
  record_start
  record_until "$@"
}
# Take N of SECONDS s, then the screen looked at until CONDITION holds (at
# most LOOK s, 20 unless told; else fails with WHAT), its screenshot kept as
# take-N: record_take N SECONDS CONDITION WHAT [LOOK].
record_take() {
  record_for "$2" 40 "take $1"
  await "$4" "$3" "take-$1" "${5:-20}"
}
