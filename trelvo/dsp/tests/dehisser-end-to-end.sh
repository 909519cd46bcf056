#!/usr/bin/env bash
# The dehisser on a marked range under a virtual X display, bare or with
# openbox (second argument "openbox"): hiss.wav (a 1 kHz tone with faint
# white hiss) is opened, a range is marked with the mouse, "Dehisser..." is
# picked from the bar's "Effects" menu, the absorption and reduction faders
# go to the top of their travel, "Play / Stop" previews while playing (the
# file audio device writes what played) and stops, "Pre&view" plays the
# range dehissed on its own (what OK then writes there), OK applies it with an
# undo step and File "Save Project" writes the WAV. numpy on the saved
# file: inside the range the hiss floor away from the tone drops, the tone
# stays; outside the range nothing changed; Undo gives the original back.
# Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

sox -R -n -r 44100 -b 16 -c 1 "$work/noise.wav" synth 3 whitenoise vol 0.0002 || exit 1
sox -n -r 44100 -b 16 -c 1 "$work/tone.wav" synth 3 sine 1000 vol 0.5 || exit 1
sox -m -v 1 "$work/tone.wav" -v 1 "$work/noise.wav" "$work/hiss.wav" || exit 1
cp "$work/hiss.wav" "$work/reference.wav"
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$work"/*.wav "$KEEP_SHOTS"/ 2>/dev/null; true; }
export HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_CLOCK=realtime
bigger() { (($(stat -c %s "$1" 2>/dev/null || echo 0) > $2)); }

start_editor "$work/hiss.wav"
# Effects' fourteenth item, "Dehisser...".
open_dialog() { effects_dialog 14 "^Dehisser" dehisser "menu$1"; }

mark_range 150 250 400
shot range

open_dialog 1
shot dialog
# The point one pixel below the top edge of control $2 of window $1, in the
# middle of its width, as the program last drew it.
fader_top() {
  python3 - "$1" "$HOST_DISPLAY_DUMP" "$2" "$xvfb_helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
import xsession
dump = xsession.read_dump(sys.argv[2], int(sys.argv[1], 0))
for c in (dump[4] if dump else []):
    if c["id"] == int(sys.argv[3]):
        left, top, right, bottom = c["rect"]
        print((left + right) // 2, top + 1)
        sys.exit(0)
sys.exit(1)
PY
}
# Clicks above a fader's thumb (each a page of 10 up) until edit $3 shows $2.
fader_up() {
  local xy
  for _ in $(seq 1 12); do
    shows "$dialog" Edit "$2" && return 0
    xy=$(fader_top "$dialog" "$1") || return 1
    # shellcheck disable=SC2086
    xdo "$dialog" mousemove --window "$dialog" $xy click 1
    wait_until 2 shows "$dialog" Edit "$2" && return 0
  done
  shows "$dialog" Edit "$2"
}
# Both faders to the top: absorption 100, reduction 30 dB.
fader_up 984 '100' || fail "the absorption fader did not go to 100"
fader_up 985 '30' || fail "the reduction fader did not go to 30"
shot faders
click_control "$dialog" 195 || fail "the dialog has no Play / Stop button"
wait_until 30 bigger "$work/out.wav.partial" 176400 || fail "the preview does not play"
shot preview
click_control "$dialog" 195 || fail "Play / Stop cannot be clicked again"
wait_played "$work/out.wav" || fail "the preview played nothing"
cp "$work/out.wav" "$work/preview.wav"
# "Pre&view" renders the range (shorter than four seconds) dehissed on its
# own into "Preview" and plays it once.
rm -f "$work/out.wav"
click_control "$dialog" 189 || fail "the dialog has no Pre&view button"
wait_played "$work/out.wav" 60 || fail "Pre&view plays nothing"
cp "$work/out.wav" "$work/rendered.wav"
shot rendered
click_control "$dialog" 1 || fail "the dialog has no OK button"
wait_gone "$dialog" 60 || fail "the dialog stays after OK"
settle "$window"
shot applied
save_copy processed "the dehisser"
menu_key 46 u
save_copy undone "the undo"
open_dialog 2
shot reopened
xkey "$dialog" Escape
wait_gone "$dialog" || fail "Escape does not close the dialog"
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" "$work/preview.wav" "$work/rendered.wav" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
ref, rate = sf.read(sys.argv[1], dtype="float64")
out, _ = sf.read(sys.argv[2], dtype="float64")
undone, _ = sf.read(sys.argv[3], dtype="float64")
preview, _ = sf.read(sys.argv[4], dtype="float64")
if out.shape != ref.shape:
    sys.exit("FAIL: the processed WAV has %s frames, the original %s" % (out.shape, ref.shape))
changed = np.nonzero(out != ref)[0]
if len(changed) < 8192:
    sys.exit("FAIL: the dehisser changed %d frames only" % len(changed))
a, b = changed[0], changed[-1] + 1
n = 4096

def levels(x, lo, hi, average=np.mean):
    """The hiss floor (dB, bins more than 300 Hz from the tone) and the tone."""
    floor, tone = [], []
    w = np.hanning(n)
    f = np.fft.rfftfreq(n, 1.0 / rate)
    for s in range(lo, hi - n, n // 2):
        p = np.abs(np.fft.rfft(x[s:s + n] * w)) ** 2
        floor.append(p[(np.abs(f - 1000) > 300) & (f > 100)].mean())
        tone.append(p[np.abs(f - 1000) < 30].sum())
    return 10 * np.log10(average(floor)), 10 * np.log10(average(tone))

inner = (a + 8192, b - 8192)
f0, t0 = levels(ref, *inner)
f1, t1 = levels(out, *inner)
print("range %d..%d: hiss floor %.1f -> %.1f dB, tone %.1f -> %.1f dB" % (a, b, f0, f1, t0, t1))
if f0 - f1 < 6.0:
    sys.exit("FAIL: the hiss floor dropped by %.1f dB only" % (f0 - f1))
if abs(t1 - t0) > 0.5:
    sys.exit("FAIL: the tone changed by %.1f dB" % (t1 - t0))
if not np.array_equal(out[:a], ref[:a]) or not np.array_equal(out[b:], ref[b:]):
    sys.exit("FAIL: samples outside the range changed")
if not np.array_equal(undone, ref):
    sys.exit("FAIL: after the undo the saved WAV is not the original")
mono = preview if preview.ndim == 1 else preview[:, 0]
if len(mono) < 4 * n:
    sys.exit("FAIL: the preview played %d frames only" % len(mono))
# The median over frames: the preview's start and its loop joins are steps.
pf, pt = levels(mono, 0, len(mono), np.median)
m0, _ = levels(ref, *inner, np.median)
print("preview: %d frames, hiss floor %.1f dB (original %.1f dB), tone %.1f dB" % (len(mono), pf, m0, pt))
if m0 - pf < 6.0:
    sys.exit("FAIL: the preview's hiss floor is only %.1f dB below the original's" % (m0 - pf))
# The rendered preview: away from its ends (where the filter bank had no
# samples around it) what OK wrote into the range, up to the gate's own
# decisions on frames that start apart.
rendered, _ = sf.read(sys.argv[5], dtype="float64")
r = rendered if rendered.ndim == 1 else rendered[:, 0]
m, edge = b - a, 8192
if not m <= len(r) <= m + 44100 or np.abs(r[m + 16:]).max(initial=0) > 0:
    sys.exit("FAIL: Pre&view played %d frames, the range holds %d (then silence)" % (len(r), m))
def err(o):
    d = r[edge + o:m - edge + o] - out[a + edge:b - edge]
    return 10 * np.log10(np.mean(d ** 2) / np.mean(out[a + edge:b - edge] ** 2))
e = min(err(o) for o in range(0, 9))
rf, rt = levels(r, edge, m - edge)
print("rendered preview: %d frames, inside %.1f dB from what OK wrote; hiss floor %.1f dB, tone %.1f dB"
      % (len(r), e, rf, rt))
if e > -30.0:
    sys.exit("FAIL: the rendered preview differs from the dehissed range by %.1f dB" % e)
if abs(rf - f1) > 1.0 or abs(rt - t1) > 0.5:
    sys.exit("FAIL: the rendered preview's hiss floor or tone differ from the dehissed range's")
PY
