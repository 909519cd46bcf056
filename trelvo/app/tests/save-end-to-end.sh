#!/usr/bin/env bash
# Starts the audio editor on a WAV made by sox with a range from the
# command line under a virtual X display, plays the range with Shift+Space
# on the file device, saves with S and quits; then starts it again on the
# same WAV, which opens through the saved project file (a project opens
# with the cursor at its start): Shift+Space plays the whole file. The WAV
# itself must not change.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
source "$(dirname "$0")/xvfb-display.sh"

# One run of the program: starts it with the arguments, plays with
# Shift+Space into $out, presses the keys given in $keys, and quits.
run() {
  local out="$1" keys="$2"
  shift 2
  HOST_AUDIO_OUT="$out" "$program" "$@" >>"$work/log.txt" 2>&1 &
  local editor=$!
  local window
  window=$(find_window "in.HDP")
  [[ -n "$window" ]] || { echo "FAIL: no window shows the file"; cat "$work/log.txt"; kill "$editor"; return 1; }
  xkey "$window" shift+space
  wait_played "$out" || { echo "FAIL: nothing was played"; cat "$work/log.txt"; kill "$editor"; return 1; }
  local before
  before=$(stat -c %.9Y "$work/in.HDP" 2>/dev/null || echo 0)
  written() { [[ "$(stat -c %.9Y "$work/in.HDP" 2>/dev/null || echo 0)" != "$before" ]]; }
  for key in $keys; do xkey "$window" "$key"; done
  saved=0
  # Keys are handled once xkey returns: a save has been written by then.
  written && saved=1
  xkey "$window" alt+F4
  ends "$editor"
}

run "$work/first.wav" "s" "$work/in.wav" "/REGION:11025,22050" || exit 1
[[ $saved -eq 1 ]] || { echo "FAIL: S wrote no project file"; cat "$work/log.txt"; exit 1; }
run "$work/second.wav" "" "$work/in.wav" || exit 1
cmp -s "$work/in.wav" "$work/reference.wav" || { echo "FAIL: the WAV file changed"; exit 1; }
python3 - "$work/in.wav" "$work/first.wav" "$work/second.wav" <<'PY' || exit 1
import sys, wave
a = wave.open(sys.argv[1])
x = a.readframes(a.getnframes())
frame = a.getnchannels() * a.getsampwidth()
for name, want in ((sys.argv[2], x[11025 * frame:(11025 + 22050) * frame]), (sys.argv[3], x)):
    b = wave.open(name)
    y = b.readframes(b.getnframes())
    if y[:len(want)] != want:
        sys.exit("FAIL: %s does not hold the samples played" % name)
    if any(y[len(want):]):
        sys.exit("FAIL: %s holds more than was to play" % name)
print("played the range (%d frames), saved, reopened and played the file" % (22050))
PY

# A take through the record window: R opens it, Alt+R records, Escape stops
# and Return keeps the take, S saves. The program runs from a copy of its
# own, so that its settings and its record folder ("Audio" beside it) are
# this test's (written there, not kept in the configuration folder); the
# clock is real time, so the take lasts until the test stops it, once the
# take's file holds 2 s.
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
export HOST_VIRTUAL_STORE=
sox -n -b 16 -r 44100 -c 2 "$work/rec.wav" synth 6 sine 660 gain -3 || exit 1
HOST_AUDIO_CLOCK=realtime HOST_AUDIO_IN="$work/rec.wav" HOST_AUDIO_OUT="$work/third.wav" \
  "$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
window=$(find_window "in.HDP")
[[ -n "$window" ]] || { echo "FAIL: no window shows the file (record phase)"; cat "$work/log.txt"; kill "$editor"; exit 1; }
xkey "$window" r
recorder=$(find_window "Record Parameter")
[[ -n "$recorder" ]] || { echo "FAIL: R opened no record window"; kill "$editor"; exit 1; }
xkey "$recorder" alt+r
# 2 s of 16-bit stereo at 44.1 kHz in the take's file.
two_seconds() { [[ $(stat -c %s "$work/bin/Audio/in00.WAV" 2>/dev/null || echo 0) -ge $((44 + 2 * 44100 * 4)) ]]; }
wait_until 20 two_seconds || { echo "FAIL: the take did not grow to 2 s"; ls -lR "$work/bin"; kill "$editor"; exit 1; }
xkey "$recorder" Escape
keep=$(find_window "Recording finished")
[[ -n "$keep" ]] || { echo "FAIL: no keep question after the take"; kill "$editor"; exit 1; }
xkey "$keep" Return
xkey "$window" s
xkey "$window" alt+F4
ends "$editor" || exit 1
take="$work/bin/Audio/in00.WAV"
[[ -f "$take" && -f "$work/bin/Audio/in00.HDP" ]] || { echo "FAIL: no take was kept"; ls -R "$work/bin"; exit 1; }
python3 - "$work/rec.wav" "$take" <<'PY' || exit 1
import sys, wave
a, b = wave.open(sys.argv[1]), wave.open(sys.argv[2])
n = b.getnframes()
if not 1.2 * 44100 <= n <= 4.0 * 44100:
    sys.exit("FAIL: the take holds %d frames, not about 2 s" % n)
want = a.readframes(n)
if b.readframes(n) != want:
    sys.exit("FAIL: the take does not hold the input")
print("recorded a take of %.2f s equal to the input" % (n / 44100.0))
PY
# The take reopens as its project.
"$work/bin/trelvo" "$take" >>"$work/log.txt" 2>&1 &
editor=$!
window=$(find_window "in00.HDP")
[[ -n "$window" ]] || { echo "FAIL: the take does not reopen"; kill "$editor"; exit 1; }
xkey "$window" alt+F4
ends "$editor" || exit 1
rm -rf "$work/bin"
