#!/usr/bin/env bash
# The declipper of a WAV under a virtual X display, bare or with openbox
# (second argument "openbox"): a sine clipped by sox "gain 6" is opened, a
# range is marked with the mouse, "&Declipping..." is picked from the bar's
# "Effects" menu, OK repairs the range and File "Save Project" writes it.
# numpy then checks the saved file: the range is lowered by one gain and its
# rebuilt peaks lie much closer to the unclipped sine than the clipped ones;
# nothing outside the range moved; Undo and another save give the clipped
# file back. The dialog's Preview, pressed before OK, played what OK then
# wrote into the range. A level saved as the preset "Gentle" comes back
# when the preset is picked in the dialog opened again. Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or
# openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

sox -n -b 16 -r 44100 -c 1 "$work/original.wav" synth 3 sine 440 gain -3 || exit 1
sox "$work/original.wav" "$work/clip.wav" gain 6 2>/dev/null || exit 1
cp "$work/clip.wav" "$work/reference.wav"
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$work"/*.wav "$KEEP_SHOTS"/ 2>/dev/null; true; }

start_editor "$work/clip.wav"

mark_range 150 250 400
shot range

# Effects, then down to its eleventh item, "&Declipping...".
effects_dialog 11 "^Declipping - destructive$" declipping menu
shot dialog
wait_until 5 shows "$dialog" Edit '-0.1' || fail "the level box does not show -0.1"
# "&Preview" renders the range (shorter than four seconds) repaired on its
# own into "Preview" and plays it once on the file audio device.
played="$HOST_CONFIG_HOME/audio-out.wav"
rm -f "$played"
click_control "$dialog" 3 || fail "the dialog has no Preview button"
wait_played "$played" 30 || fail "Preview plays nothing"
cp "$played" "$work/preview.wav"
shot preview
click_control "$dialog" 1 || fail "the dialog has no OK button"
wait_gone "$dialog" 60 || fail "the dialog stays after OK"
settle "$window"
shot applied
save_copy processed "the declipping"
menu_key 46 u
save_copy undone "the undo"
# Presets: the dialog opened again, "-3" typed as the level and saved
# with "&Save" as "Gentle"; the level typed back to "-0.1", then "Gentle"
# picked in the list brings "-3" back; Escape.
open_again() { effects_dialog 11 "^Declipping - destructive$" declipping "" "$1"; }
# Types a level as keys ("-" and "." by their names: typed text that starts
# with "-" would be read as an option).
type_level() {
  local keys=() i ch
  for ((i = 0; i < ${#1}; i++)); do
    ch="${1:i:1}"
    case "$ch" in -) keys+=(minus) ;; .) keys+=(period) ;; *) keys+=("$ch") ;; esac
  done
  click_control "$dialog" 324 || fail "the dialog has no level box"
  xkey "$dialog" ctrl+a BackSpace "${keys[@]}" Tab
}
open_again presets
type_level -3
click_control "$dialog" 191 || fail "the dialog has no Save button for presets"
files=$(find_window "^Name for Effect Setup File")
[[ -n "$files" ]] || fail "Save opens no file dialog"
xkey "$files" ctrl+a
xtype "$files" Gentle
xkey "$files" Return
wait_gone "$files" || fail "the preset file dialog stays open"
settle "$dialog"
preset=$(find "$work" -path '*fx-preset/Gentle.dcl' | head -1)
[[ -n "$preset" ]] || fail "no preset file Gentle.dcl was written"
grep -q '^dB=-3' "$preset" || fail "the preset does not hold the level: $(cat "$preset")"
grep -q '^Samples=3' "$preset" || fail "the preset does not hold the run length: $(cat "$preset")"
type_level -0.1
wait_until 5 shows "$dialog" Edit '-0.1' || fail "the level box does not show -0.1 again"
click_control "$dialog" 981 || fail "the dialog has no preset list"
xkey "$dialog" Down Return
wait_until 5 shows "$dialog" Edit '-3' || fail "picking the preset Gentle does not bring the level -3 back"
shot presets
drawn "$dialog" presets-drawn || fail "the dialog with its presets is not drawn whole"
xkey "$dialog" Escape
wait_gone "$dialog" || fail "Escape does not close the dialog"
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" "$work/original.wav" "$work/preview.wav" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64)

ref, out, undone, orig = (read(p) for p in sys.argv[1:5])
if out.shape != ref.shape:
    sys.exit("FAIL: %d samples saved, %d in the original" % (len(out), len(ref)))
changed = np.nonzero(out != ref)[0]
if len(changed) < 4410:
    sys.exit("FAIL: the declipper changed %d samples only" % len(changed))
a, b = changed[0], changed[-1] + 1
outside = np.r_[0:a, b:len(ref)]
if not np.array_equal(out[outside], ref[outside]):
    sys.exit("FAIL: samples outside the range %d..%d changed" % (a, b))
# The gain of the range, from samples well below the clip level.
seg, cut = slice(a + 8, b - 8), np.abs(ref) < 20000
quiet = np.zeros(len(ref), bool)
quiet[seg] = cut[seg] & (np.abs(ref[seg]) > 2000)
g = np.median(out[quiet] / ref[quiet])
if not 0.5 < g < 0.999:
    sys.exit("FAIL: the range was lowered by %.4f, not below 0.999" % g)
spread = np.abs(out[quiet] - g * ref[quiet]).max()
if spread > 3:
    sys.exit("FAIL: the range does not carry one gain (off by up to %.1f)" % spread)
# The repaired runs: where the clipped file sat at full scale.
want = orig * 10 ** (6 / 20.0)
runs = np.zeros(len(ref), bool)
runs[seg] = np.abs(ref[seg]) >= 32391
e_clip = np.sqrt(np.mean((g * ref[runs] - g * want[runs]) ** 2))
e_out = np.sqrt(np.mean((out[runs] - g * want[runs]) ** 2))
peak = np.abs(out).max()
print("range %d..%d, gain %.4f, %d clipped samples: RMS error %.0f -> %.0f, peak %d"
      % (a, b, g, runs.sum(), e_clip, e_out, peak))
if not e_out < 0.35 * e_clip:
    sys.exit("FAIL: the rebuilt peaks are not closer to the unclipped sine (%.0f against %.0f)" % (e_out, e_clip))
if not np.array_equal(undone, ref):
    sys.exit("FAIL: Undo does not give the clipped file back")
# The preview: the range repaired on its own, played once, then the
# device's last buffers of silence. It is what OK wrote into the range (the
# range's first sample may be one the gain leaves as it is).
w = wave.open(sys.argv[5])
pre = np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, w.getnchannels())[:, 0].astype(np.float64)
n = b - a
# (Where the range starts the sample may be one the gain leaves, or one
# before it the detector's memory reaches: the two are matched over a few.
# The gain pass writes with dither, and a rebuilt run's cubic carries those
# last bits of its end points into the peak: the two agree to the noise of
# that, not to the bit. A run the range starts in, or right before, has
# no samples before it in the excerpt and keeps its level there: the first
# periods are left out.)
lead = 256
m = n - lead - 16
def err(k):
    d = pre[lead:lead + m] - out[a + k + lead:a + k + lead + m]
    return np.sqrt(np.mean(d ** 2))
if len(pre) < n:
    sys.exit("FAIL: the preview played %d samples, the range holds %d" % (len(pre), n))
best = min(range(-8, 9), key=err)
rms = err(best)
level = 20 * np.log10(rms / np.sqrt(np.mean(out[a:b] ** 2)) + 1e-12)
worst = np.abs(pre[lead:lead + m] - out[a + best + lead:a + best + lead + m]).max()
tail = pre[n - best + 16:]
print("preview: %d samples, matched at %+d, %.1f LSB RMS (%.1f dB, at most %.0f) off what OK wrote; %d after it, peak %d"
      % (len(pre), best, rms, level, worst, len(tail), np.abs(tail).max() if len(tail) else 0))
if level > -60.0 or worst > 328:
    sys.exit("FAIL: the preview differs from the repaired range by %.1f dB (up to %.0f)" % (level, worst))
if len(tail) > 44100 or (len(tail) and np.abs(tail).max() > 0):
    sys.exit("FAIL: the preview plays on after the range")
PY
