#!/usr/bin/env bash
# The resampling dialog's previews under a virtual X display, bare or with
# openbox (second argument "openbox"): a range is marked, "Resample /
# Timestretching..." is picked from the "Effects" menu, Up steps the time
# factor's box from 1.1 to 1.5 (the new tempo follows), Help shows the
# program's help and Close goes back to the dialog, "Reset" sets the
# factor 1, the time fader is dragged to its top (factor 2), and
# "Pre&view", "Play Ori&ginal" and "Play / S&top" (pressed twice) play on
# the file audio device. The preview must sound twice as long as the range
# that Play Original plays, at the same pitches (numpy); the real-time
# preview plays the range stretched at those pitches too. Cancel leaves the
# file as it was. Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or
# openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

# Three seconds: 440 Hz on the left, 660 Hz on the right.
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 3 sine 440 sine 660 gain -8 || exit 1
cp "$work/in.wav" "$work/reference.wav"

# The real-time preview plays at the device's own pace.
export HOST_AUDIO_CLOCK=realtime
start_editor

# A range over the middle of the first lane.
mark_range 150 250 400
shot range

# Effects, then down to its third item, "Resample / Timestretching...".
xdo "$frame" mousemove $((wx + 258)) $((wy + 9)) click 1 || fail "the Effects menu does not open"
for _ in 1 2 3; do xkey "$frame" Down; done
xkey "$frame" Return
dialog=$(find_window "^Resampling / Time Stretching / Pitch Shifting - destructive$")
[[ -n "$dialog" ]] || fail "the resampling dialog does not open"
settle "$dialog"
shot dialog
# The time factor's box steps by 0.1 with Up: 1.1 becomes 1.5, and the
# new tempo follows (120 / 1.5).
read -r ex ey < <(python3 "$xvfb_helpers/xsession.py" where "$dialog" "$HOST_DISPLAY_DUMP" 163) || fail "no time factor box"
xdo "$dialog" mousemove --window "$dialog" "$ex" "$ey" click 1
for _ in 1 2 3 4; do xkey "$dialog" Up; done
wait_until 10 shows "$dialog" Edit '1\.5' || fail "Up in the time factor box does not give 1.5"
wait_until 10 shows "$dialog" Edit '80' || fail "the new tempo does not follow the stepped factor"
settle "$dialog"
shot stepped
# Help shows the program's help over the dialog; closing it goes back.
click_control "$dialog" 57670 || fail "no Help button"
help=$(find_window "^Quarn Trelvo Help$")
[[ -n "$help" ]] || fail "Help shows no help"
settle "$help"
shot help
click_control "$help" 1 || fail "the help has no Close button"
wait_gone "$help" || fail "the help stays after Close"
settle "$dialog"
click_control "$dialog" 115 || fail "no Reset button"
wait_until 10 shows "$dialog" Edit '1' || fail "Reset does not give the factor 1"
# The time fader's thumb sits in its middle at the factor 1: dragged up
# past its top it gives the factor 2.
read -r fx fy < <(python3 "$xvfb_helpers/xsession.py" where "$dialog" "$HOST_DISPLAY_DUMP" 895) ||
  fail "no time fader"
xdo "$dialog" mousemove --window "$dialog" "$fx" "$fy" mousedown 1 mousemove --window "$dialog" "$fx" $((fy - 60)) \
  mousemove --window "$dialog" "$fx" $((fy - 400)) mouseup 1 || fail "the fader drag was not handled"
wait_until 10 shows "$dialog" Edit '2' || fail "the dragged fader does not give the factor 2"
settle "$dialog"
shot dragged

played="$HOST_CONFIG_HOME/audio-out.wav"
rm -f "$played"
click_control "$dialog" 3 || fail "no Preview button"
wait_played "$played" 30 || fail "Pre&view plays nothing"
cp "$played" "$work/preview.wav"
rm -f "$played"
click_control "$dialog" 465 || fail "no Play Original button"
wait_played "$played" 30 || fail "Play Original plays nothing"
cp "$played" "$work/original.wav"
# Play / Stop: once more than a second and a half is played a second
# press stops it.
rm -f "$played"
longer_than() { (( $(stat -c %s "$1" 2>/dev/null || echo 0) > $2 )); }
click_control "$dialog" 189 || fail "no Play / Stop button"
wait_until 20 longer_than "$played.partial" $((44 + 4 * 44100 * 3 / 2)) || fail "the real-time preview plays nothing"
shot playing
click_control "$dialog" 189 || fail "Play / Stop cannot be pressed again"
wait_played "$played" 20 || fail "the real-time preview does not stop"
cp "$played" "$work/live.wav"
click_control "$dialog" 2 || fail "no Cancel button"
wait_gone "$dialog" || fail "the dialog stays after Cancel"
keep
xkey "$window" alt+F4
# A question about saving would mean the file was changed.
ends "$editor" || fail "the program does not end"

/usr/bin/python3 - "$work/reference.wav" "$work/preview.wav" "$work/original.wav" "$work/live.wav" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64).reshape(-1, 2)

def sounding(x):
    loud = np.nonzero(np.max(np.abs(x), axis=1) > 100)[0]
    return x[: loud[-1] + 1] if len(loud) else x[:0]

def pitch(x):
    x = x[len(x) // 4: 3 * len(x) // 4]
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spectrum))
    a, b, c = np.log(spectrum[k - 1: k + 2])
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * 44100.0 / len(x)

ref = read(sys.argv[1])
pre, orig, live = (sounding(read(p)) for p in sys.argv[2:5])
if len(orig) < 4410 or len(orig) > len(ref):
    sys.exit("FAIL: Play Original sounds for %d frames (the file holds %d)" % (len(orig), len(ref)))
want = 2 * len(orig)
if abs(len(pre) - want) > 0.01 * want + 2048:
    sys.exit("FAIL: the preview sounds for %d frames, twice the range is %d" % (len(pre), want))
for name, x, limit in (("preview", pre, 5.0), ("original", orig, 5.0), ("real-time preview", live, 10.0)):
    for side, hz in ((0, 440.0), (1, 660.0)):
        got = pitch(x[:, side])
        cents = 1200 * np.log2(got / hz)
        if abs(cents) > limit:
            sys.exit("FAIL: the %s plays channel %d at %.2f Hz (%.1f cents off %g Hz)" % (name, side, got, cents, hz))
if len(live) < 44100:
    sys.exit("FAIL: the real-time preview sounds for %d frames only" % len(live))
level = np.sqrt(np.mean(pre[len(pre) // 8: -len(pre) // 8] ** 2)) / np.sqrt(np.mean(ref ** 2))
if not 0.7 < level < 1.3:
    sys.exit("FAIL: the preview's level is %.2f of the original" % level)
print("range %d frames; preview %d frames (%.3f x), pitch %.2f / %.2f Hz, level %.2f; real-time preview %d frames at %.2f / %.2f Hz" %
      (len(orig), len(pre), len(pre) / len(orig), pitch(pre[:, 0]), pitch(pre[:, 1]), level, len(live),
       pitch(live[:, 0]), pitch(live[:, 1])))
PY
