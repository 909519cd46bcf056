#!/usr/bin/env bash
# Change Sample Rate of a WAV under a virtual X display, bare or with openbox
# (second argument "openbox"): "Change Sample Rate..." is picked from the
# bar's "Effects" menu, 48000 typed, OK, and the file dialog takes the
# proposed name "in_48KHz"; a second run with the quality "High" (the
# resampling workers) writes "high_48KHz". sox must read both at 48 kHz, as
# long in seconds as the source, with its tones at their pitch (numpy).
# Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox) is
# missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

# Four seconds: 1000 Hz on the left, 1500 Hz on the right.
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 4 sine 1000 sine 1500 gain -8 || exit 1
shot_prefix="$wm-"

start_editor

# The WAV file a project NAME keeps its samples in, whatever the case of
# its extension.
samples_of() { find "$work" -maxdepth 1 -iname "$1.wav" | head -1; }
# Whether sox reads the samples of project NAME at 48 kHz with all their
# frames.
complete() {
  local f
  f=$(samples_of "$1")
  [[ -n "$f" && "$(soxi -r "$f" 2>/dev/null)" == 48000 && "$(soxi -s "$f" 2>/dev/null)" == 192000 ]]
}

# change NAME QUALITY-ID: the command from the Effects menu (its key "a"),
# 48000 typed, the quality's radio, OK, and NAME in the file dialog.
change() {
  local dialog files
  xdo "$frame" mousemove $((wx + 258)) $((wy + 9)) click 1 || fail "the Effects menu does not open"
  xkey "$frame" a
  dialog=$(find_window "^Change Sample Rate$")
  [[ -n "$dialog" ]] || fail "the Change Sample Rate dialog does not open"
  settle "$dialog"
  click_control "$dialog" 475 || fail "no rate box"
  xkey "$dialog" ctrl+a BackSpace
  xtype "$dialog" 48000
  wait_until 10 shows "$dialog" Edit '48000' || fail "the rate box does not hold 48000"
  click_control "$dialog" "$2" || fail "no quality radio $2"
  settle "$dialog"
  shot "dialog-$1"
  click_control "$dialog" 1 || fail "no OK button"
  wait_gone "$dialog" || fail "the dialog stays after OK"
  files=$(find_window "^Filename for new Project$")
  [[ -n "$files" ]] || fail "no file dialog for the new project"
  settle "$files"
  shot "files-$1"
  xkey "$files" ctrl+a
  xtype "$files" "$work/$1"
  xkey "$files" Return
  wait_gone "$files" || fail "the file dialog stays open"
  wait_until 60 complete "$1" || fail "no complete 48 kHz file for $1: $(ls "$work")"
  find_window "$1" >/dev/null
  settle "$frame"
  shot "result-$1"
}
change in_48KHz 473
# The result is the active project now: a click on the caption of the
# source's window (the first, left of the result's caption, 90 pixels below
# the client area's top) makes the source active again.
window_origin "$frame" || fail "the main window has no place on the screen"
xdo "$frame" mousemove $((wx + 195)) $((wy + 90)) click 1
wait_until 10 eval '[[ "$(xdotool getwindowname "$frame")" == *"in.HDP"* ]]' || fail "the source does not become active again: $(xdotool getwindowname "$frame")"
settle "$frame"
change high_48KHz 472
keep
kill "$editor" 2>/dev/null
wait "$editor" 2>/dev/null

/usr/bin/python3 - "$work/in.wav" "$(samples_of in_48KHz)" "$(samples_of high_48KHz)" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return w.getframerate(), np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64).reshape(-1, 2)

def pitch(x, rate):
    x = x[len(x) // 4: 3 * len(x) // 4]
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spectrum))
    a, b, c = np.log(spectrum[k - 1: k + 2])
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / len(x)

rate0, ref = read(sys.argv[1])
for path in sys.argv[2:]:
    rate, out = read(path)
    if rate != 48000:
        sys.exit("FAIL: %s is at %d Hz" % (path, rate))
    if abs(len(out) / rate - len(ref) / rate0) > 1.0 / rate:
        sys.exit("FAIL: %s lasts %.5f s, the source %.5f s" % (path, len(out) / rate, len(ref) / rate0))
    for side, hz in ((0, 1000.0), (1, 1500.0)):
        got = pitch(out[:, side], rate)
        cents = 1200 * np.log2(got / hz)
        if abs(cents) > 1:
            sys.exit("FAIL: %s channel %d at %.3f Hz (%.2f cents off %g Hz)" % (path, side, got, cents, hz))
    level = np.sqrt(np.mean(out[len(out) // 8: -len(out) // 8] ** 2)) / np.sqrt(np.mean(ref ** 2))
    if not 0.95 < level < 1.05:
        sys.exit("FAIL: %s has %.3f of the source's level" % (path, level))
    print("%s: %d Hz, %.4f s (source %.4f s), %.3f / %.3f Hz, level %.3f" %
          (path.split("/")[-1], rate, len(out) / rate, len(ref) / rate0, pitch(out[:, 0], rate),
           pitch(out[:, 1], rate), level))
PY
