#!/usr/bin/env bash
# The FFT filter on a marked range of a WAV under a virtual X display, bare
# or with openbox (second argument "openbox"): a range is marked with the
# mouse, "FFT Filter/ Spectrum Analyser..." is picked from the bar's
# "Effects" menu, the dialog analyses the range and draws its spectrum and
# filter curve; the curve is drawn down to the bottom of the graph over the
# upper frequencies with the mouse; "Pre&view" plays the first seconds of the
# range filtered on their own, and a click on OK applies it; File "Save Project"
# writes the WAV. Inside the range the saved file must hold the 200 Hz tone
# and not the 5 kHz one, as numpy's FFT low-pass of the original gives it;
# outside it the original; Undo from Edit and another save give the
# original back, and the dialog opened again keeps the drawn curve (its
# state files in the program's "fx-preset" folder). Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or
# openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

# Two tones at -12 dB each: 200 Hz to keep, 5 kHz to remove.
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 3 sine 200 synth 3 sine mix 5000 gain -7 || exit 1
cp "$work/in.wav" "$work/reference.wav"

# The live preview plays at the device's own pace (a second and a half of it is heard).
export HOST_AUDIO_CLOCK=realtime
start_editor

# A range over the middle of the first lane.
mark_range 150 250 400
shot range

menu_key 258 f
dialog=$(find_window "^FFT Filter/ Spectrum Analyser - destructive$")
[[ -n "$dialog" ]] || fail "the FFT filter dialog does not open"
settle "$dialog"
shot dialog
# The graph's rectangle in the dialog (its client area: the hidden group
# box at 30, 34 dialog units, 440 x 240): from 70 % of its width (about
# 2.7 kHz on the logarithmic axis) to its right edge, along the bottom.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
read -r gl gt gw gh okx oky < <(python3 "$(dirname "$0")/fft_filter_graph.py" "$WIDTH" "$HEIGHT")
x0=$((gl + gw * 70 / 100)); x1=$((gl + gw - 3)); yb=$((gt + gh - 3))
# A click on the dialog's empty background first, until it has the
# keyboard: a window manager holds the pointer while it hands the focus on.
xdo "$dialog" mousemove --window "$dialog" $((gw / 2)) $((gt + gh + 60)) click 1
wait_focus "$dialog" || fail "the dialog does not take the focus"
# Zoom on the logarithmic axis (N 2048): "&+" takes zoom step 1 ("Zoomx" 2,
# 9.5 % of the octaves cut away at the top), so the two tones' peaks move
# right to where the axis of that zoom puts their bins; "All" shows the
# whole band again; "Max" right after "All" shares its toggle and so brings
# back the zoom before "All", and "All" then the whole band once more.
graph_py="$(dirname "$0")/fft_filter_graph.py"
graph_now() { python3 "$graph_py" graph "$HOST_DISPLAY_DUMP" "$dialog" "$work/$1.rgb"; }
graph_moved() { graph_now "$1" && [[ "$(python3 "$graph_py" differs "$work/whole.rgb" "$work/$1.rgb")" > "$2" ]]; }
graph_back() { graph_now "$1" && [[ "$(python3 "$graph_py" differs "$work/whole.rgb" "$work/$1.rgb")" < "$2" ]]; }
# The peaks of 200 Hz and 5 kHz within 1 % of the width of where the axis
# with ZOOMX and SCROLLX puts them.
peaks_at() {
  local name="$1" zoomx="$2" scrollx="$3" want got
  graph_now "$name" || return 1
  read -r -a want < <(python3 "$graph_py" expect "$zoomx" "$scrollx" 2048 44100 200 5000)
  read -r -a got < <(python3 "$graph_py" peaks "$work/$name.rgb" 0.15 0.55 0.6 0.97)
  echo "$name: peaks ${got[*]}, axis ${want[*]}" >>"$work/peaks.txt"
  python3 -c 'import sys; w, g = sys.argv[1:3], sys.argv[3:5]; sys.exit(0 if all(v != "none" and abs(float(v) - float(u)) < 0.01 for u, v in zip(w, g)) else 1)' \
    "${want[@]}" "${got[@]}"
}
peaks_fail() { fail "$1 ($(tail -1 "$work/peaks.txt" 2>/dev/null))"; }
wait_until 10 graph_now whole || fail "the dialog's drawing is not there"
wait_until 10 peaks_at whole 0 1 || peaks_fail "the whole band does not place the tones where its axis says"
click_control "$dialog" 333 || fail "no zoom-in button"
wait_until 10 graph_moved zoomed 0.0040 || fail "zooming in leaves the graph as it was"
wait_until 10 peaks_at zoomed 2 0 || peaks_fail "after &+ the tones are not where the zoomed axis puts them"
shot zoomed
click_control "$dialog" 349 || fail "no All button"
wait_until 10 graph_back whole-again 0.0010 || fail "All does not show the whole band again"
wait_until 10 peaks_at whole-again 0 0 || peaks_fail "after All the tones are not where the whole band puts them"
click_control "$dialog" 348 || fail "no Max button"
wait_until 10 peaks_at max-after-all 2 0 || peaks_fail "Max after All does not bring back the zoom before All"
shot max-after-all
click_control "$dialog" 349 || fail "the All button cannot be pressed again"
wait_until 10 graph_back whole-third 0.0010 || fail "All does not show the whole band a third time"
# "Notes" puts note names and their grid on the logarithmic axis, "Hz" the
# frequencies again.
click_control "$dialog" 325 || fail "no Notes button"
wait_until 10 graph_moved notes 0.0040 || fail "Notes leaves the grid as it was"
shot notes
click_control "$dialog" 324 || fail "no Hz button"
wait_until 10 graph_back hz-again 0.0010 || fail "Hz does not bring the frequency grid back"
# The spectrum's level zoom fader left of the graph: at "Zoomy" 600 the
# highest bin stands 790 / 900 of the height above the bottom; ten clicks
# on the fader's track below its thumb raise "Zoomy" by 100 (1000 minus the
# position, a page of 10 a click), so 790 / 1000 of it (each within half a
# percent of the height); ten above the thumb bring it back. The clicks
# alternate between two points apart, so that none is taken for a double
# click (which sends the fader to its origin).
top_at() { graph_now "$1" && python3 -c 'import sys; sys.exit(0 if abs(float(sys.argv[1]) - float(sys.argv[2])) < 0.005 else 1)' \
  "$(python3 "$graph_py" top "$work/$1.rgb" | tee -a "$work/peaks.txt")" "$2"; }
read -r fx ftop fbottom < <(python3 "$graph_py" ends "$HOST_DISPLAY_DUMP" "$dialog" 1017) || fail "no level zoom fader"
wait_until 10 top_at level-600 "$(python3 -c 'print(1 - 790 / 900.0)')" || peaks_fail "the spectrum's top is not where Zoomy 600 puts it"
for ((i = 0; i < 10; i++)); do xdo "$dialog" mousemove --window "$dialog" $((fx - 2 + 4 * (i % 2))) $((fbottom - 8 * (i % 2))) click 1 || fail "the fader cannot be clicked"; done
wait_until 10 top_at level-700 "$(python3 -c 'print(1 - 790 / 1000.0)')" || peaks_fail "the level zoom fader does not zoom the spectrum as Zoomy 700 does"
shot level-zoom
for ((i = 0; i < 10; i++)); do xdo "$dialog" mousemove --window "$dialog" $((fx - 2 + 4 * (i % 2))) $((ftop + 8 * (i % 2))) click 1 || fail "the fader cannot be clicked"; done
wait_until 10 graph_back level-back 0.0010 || fail "the level zoom fader does not bring the spectrum back"
xdo "$dialog" mousemove --window "$dialog" "$x0" "$yb" || fail "the pointer did not move"
xdo "$dialog" mousedown 1 || fail "the press was not handled"
steps=""
for ((x = x0 + 8; x < x1; x += 8)); do steps+=" mousemove --window $dialog $x $yb"; done
steps+=" mousemove --window $dialog $x1 $yb"
# shellcheck disable=SC2086
xdo "$dialog" $steps || fail "the drawing was not handled"
xdo "$dialog" mouseup 1 || fail "the release was not handled"
shot drawn
# "Pre&view" renders the first seconds of the range through the drawn curve
# into "Preview" and plays them once on the file audio device.
played="$HOST_CONFIG_HOME/audio-out.wav"
rm -f "$played"
click_control "$dialog" 189 || fail "no Preview button"
wait_played "$played" 30 || fail "Pre&view plays nothing"
cp "$played" "$work/preview.wav"
shot preview
xdo "$dialog" mousemove --window "$dialog" "$okx" "$oky" click 1
wait_gone "$dialog" || fail "the dialog stays after OK"
settle "$window"
save_copy processed "the filter"
menu_key 46 u
save_copy undone "the undo"
# Opened again, the dialog shows the curve it was closed with; Escape
# closes it without filtering.
menu_key 258 f
dialog=$(find_window "^FFT Filter/ Spectrum Analyser - destructive$")
[[ -n "$dialog" ]] || fail "the FFT filter dialog does not open a second time"
settle "$dialog"
shot reopened
# "&Play / Stop" plays the range round through the kept curve on the file
# audio device; once more than a second is played a second press stops it.
played="$HOST_CONFIG_HOME/audio-out.wav"
rm -f "$played"
longer_than() { (( $(stat -c %s "$1" 2>/dev/null || echo 0) > $2 )); }
click_control "$dialog" 195 || fail "no Play / Stop button"
wait_until 20 longer_than "$played.partial" $((44 + 4 * 44100 * 3 / 2)) || fail "the live preview plays nothing"
click_control "$dialog" 195 || fail "Play / Stop cannot be pressed again"
wait_played "$played" || fail "the live preview does not stop"
cp "$played" "$work/live.wav"
# "Play Ori&ginal" plays the range once without the filter.
rm -f "$played"
click_control "$dialog" 351 || fail "no Play Original button"
wait_played "$played" 20 || fail "Play Original plays nothing"
cp "$played" "$work/original-played.wav"
# Its advanced settings: "250" typed as the filter axis' top is held at 200.
xkey "$dialog" alt+e
settings=$(find_window "^Advanced Settings$")
[[ -n "$settings" ]] || fail "S&ettings ... opens no window"
eval "$(xdotool getwindowgeometry --shell "$settings")"
read -r fx fy cx cy < <(/usr/bin/python3 -c "import sys; w,h=int(sys.argv[1]),int(sys.argv[2]); sx,sy=w/272.0,h/164.0; \
print(round(230*sx), round(60*sy), round(238*sx), round(151*sy))" "$WIDTH" "$HEIGHT")
xdo "$settings" mousemove --window "$settings" "$fx" "$fy" click --repeat 3 1
xkey "$settings" ctrl+a BackSpace
xtype "$settings" 250
wait_until 10 shows "$settings" Edit '200' || fail "the top of the filter axis is not held at 200"
shot settings
xdo "$settings" mousemove --window "$settings" "$cx" "$cy" click 1
wait_gone "$settings" || fail "Close does not close the settings"
xkey "$dialog" Escape
wait_gone "$dialog" || fail "Escape does not close the dialog"
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

# What the program writes beside itself lands in the test's virtual store.
state=$(find "$work" -path '*fx-preset/fftfilt.tfi' | head -1)
state="${state%.tfi}"
[[ -n "$state" && -f "$state.tfi" && -f "$state.tfix" ]] || fail "the dialog's state files were not written"
grep -q '^Resolution=2048\b' "$state.tfi" || fail "the state file does not hold the FFT size"
/usr/bin/python3 - "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" "$state.tfix" "$work/live.wav" "$work/original-played.wav" "$work/preview.wav" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
ref, rate = sf.read(sys.argv[1], dtype="float64")
out, _ = sf.read(sys.argv[2], dtype="float64")
undone, _ = sf.read(sys.argv[3], dtype="float64")
if out.shape != ref.shape:
    sys.exit("FAIL: the processed WAV has %s frames, the original %s" % (out.shape, ref.shape))
changed = np.nonzero(np.any(out != ref, axis=1))[0]
if len(changed) < 4096:
    sys.exit("FAIL: the filter changed %d frames only" % len(changed))
a, b = changed[0], changed[-1] + 1
# The same filter computed apart: everything above 2.5 kHz removed.
spectrum = np.fft.rfft(ref, axis=0)
spectrum[np.fft.rfftfreq(len(ref), 1.0 / rate) > 2500.0] = 0.0
expected = np.fft.irfft(spectrum, n=len(ref), axis=0)
inner = slice(a + 64, b - 64)
err = out[inner] - expected[inner]
level = 10 * np.log10(np.mean(err ** 2) / np.mean(expected[inner] ** 2))
tone = np.abs(np.fft.rfft(out[inner, 0] * np.hanning(b - a - 128)))
freqs = np.fft.rfftfreq(b - a - 128, 1.0 / rate)
high = tone[np.abs(freqs - 5000) < 50].max() / tone[np.abs(freqs - 200) < 50].max()
print("range %d..%d (%d frames): error against numpy's low-pass %.1f dB, 5 kHz against 200 Hz %.1f dB"
      % (a, b, b - a, level, 20 * np.log10(high)))
if level > -30.0:
    sys.exit("FAIL: the range differs from numpy's low-pass by %.1f dB" % level)
if 20 * np.log10(high) > -50.0:
    sys.exit("FAIL: the 5 kHz tone is still there")
if not np.array_equal(out[:a], ref[:a]) or not np.array_equal(out[b:], ref[b:]):
    sys.exit("FAIL: samples outside the range changed")
if not np.array_equal(undone, ref):
    sys.exit("FAIL: after the undo the saved WAV is not the original")
# The rendered preview: the range (shorter than four seconds) filtered on
# its own and played once, the device's last buffers filled with silence.
# Away from its ends, where the filter had no samples around it, it is what
# OK then wrote into the range; it is numpy's low-pass there too.
pre, _ = sf.read(sys.argv[7], dtype="float64")
n = b - a
if not 0 <= len(pre) - n <= 16384:
    sys.exit("FAIL: the preview played %d frames, the range holds %d" % (len(pre), n))
sounding = np.nonzero(np.any(pre != 0, axis=1))[0]
if len(sounding) == 0 or abs(sounding[-1] + 1 - n) > 64:
    sys.exit("FAIL: the preview sounds for %d frames, the range holds %d"
             % (sounding[-1] + 1 if len(sounding) else 0, n))
edge = 8192
if n < 3 * edge:
    sys.exit("FAIL: the range holds %d frames only" % n)
inner_pre = pre[edge:n - edge]
# (The excerpt's filter frames start at the range start, the applied run's
# before it: the two differ by a few steps of rounding.)
applied = out[a + edge:b - edge]
diff = np.abs(inner_pre - applied).max() * 32768
alevel = 10 * np.log10(np.mean((inner_pre - applied) ** 2) / np.mean(applied ** 2))
perr = inner_pre - expected[a + edge:b - edge]
plevel = 10 * np.log10(np.mean(perr ** 2) / np.mean(expected[a + edge:b - edge] ** 2))
print("preview: %d frames, inside %.1f dB (at most %.1f LSB) from the applied range, %.1f dB from numpy's low-pass"
      % (len(pre), alevel, diff, plevel))
if alevel > -60.0 or diff > 16.0:
    sys.exit("FAIL: the preview differs from the applied filter by %.1f dB (%.1f LSB)" % (alevel, diff))
if plevel > -30.0:
    sys.exit("FAIL: the preview differs from numpy's low-pass by %.1f dB" % plevel)
# The kept curves: three slots of 1024 gains; the static one drawn down
# above about 2.7 kHz (bin 128 of 2048 at 44.1 kHz) to near the top of
# the band, 1 below.
curves = np.fromfile(sys.argv[4], dtype="<f4")
if curves.size != 3 * 1024:
    sys.exit("FAIL: the curve file holds %d values, not 3 x 1024" % curves.size)
static = curves[:1024]
if not (np.all(np.abs(static[1:100] - 1.0) < 1e-6) and np.all(static[150:900] < 1e-3)):
    sys.exit("FAIL: the kept static curve is not the one drawn (bins 1-99: %g..%g, 150-899: %g..%g)"
             % (static[1:100].min(), static[1:100].max(), static[150:900].min(), static[150:900].max()))
# The live preview: after the engine's delay the 200 Hz tone plays and the
# 5 kHz one is filtered out, as in the applied range.
live, _ = sf.read(sys.argv[5], dtype="float64")
part = live[8192:8192 + 65536, 0]
if len(part) < 65536:
    sys.exit("FAIL: the live preview played %d frames only" % len(live))
tone = np.abs(np.fft.rfft(part * np.hanning(len(part))))
freqs = np.fft.rfftfreq(len(part), 1.0 / rate)
low, high = tone[np.abs(freqs - 200) < 50].max(), tone[np.abs(freqs - 5000) < 50].max()
ref_low = np.abs(np.fft.rfft(ref[:len(part), 0] * np.hanning(len(part))))[np.abs(freqs - 200) < 50].max()
print("live preview: %d frames, 200 Hz at %.1f dB of the original's, 5 kHz %.1f dB below 200 Hz"
      % (len(live), 20 * np.log10(low / ref_low), 20 * np.log10(low / high)))
if abs(20 * np.log10(low / ref_low)) > 1.0:
    sys.exit("FAIL: the live preview does not play the 200 Hz tone at its level")
if 20 * np.log10(high / low) > -40.0:
    sys.exit("FAIL: the live preview still plays the 5 kHz tone")
orig, _ = sf.read(sys.argv[6], dtype="float64")
# The range once, the device's last buffers filled up with silence.
if not 0 <= len(orig) - (b - a) <= 16384:
    sys.exit("FAIL: Play Original played %d frames, the range holds %d" % (len(orig), b - a))
part = orig[:, 0]
tone = np.abs(np.fft.rfft(part * np.hanning(len(part))))
freqs = np.fft.rfftfreq(len(part), 1.0 / rate)
low, high = tone[np.abs(freqs - 200) < 50].max(), tone[np.abs(freqs - 5000) < 50].max()
print("played original: %d frames, 5 kHz %.1f dB against 200 Hz" % (len(orig), 20 * np.log10(high / low)))
if abs(20 * np.log10(high / low)) > 3.0:
    sys.exit("FAIL: Play Original does not play both tones as they are")
PY
