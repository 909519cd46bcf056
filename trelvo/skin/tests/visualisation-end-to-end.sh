#!/usr/bin/env bash
# The visualisation windows on a virtual X display, bare or (with "openbox"
# as the second argument) under a window manager: with a profile that left
# a spectroscope (logarithmic bands) and an oscilloscope open, the editor
# opens a 1 kHz tone and plays it in real time on the file device (the
# space bar pressed in the spectroscope's window); while it
# plays, the spectroscope's tallest bar stands at the band of 1 kHz and the
# oscilloscope shows a wave over most of its height, and a peak meter that
# shows RMS puts its RMS mark 3 dB below the bar's end. Stopped, the caption
# strip's Reset clears that meter's bars and its Setup opens the popup,
# whose "Peakmeter" switches the spectroscope to a meter. Then the record
# dialog's "Visual." button opens the record visualisation, and while a
# take records the WAV-file input (660 Hz at -3 dB) its meter bars reach
# -3 dB. Screenshots go to $SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
command -v import >/dev/null || exit 77
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
export HOST_AUDIO_CLOCK=realtime HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_IN="$work/rec.wav"
sox -D -n -r 44100 -b 16 -c 2 "$work/rec.wav" synth 30 sine 660 gain -3 || exit 1

sox -D -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 20 sine 1000 gain -6 || exit 1
built=$(cd "$(dirname "$1")" && pwd)
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
# The generated default skin: the windows' caption strip is in it.
ln -s "$built/bitmaps" "$work/bin/bitmaps" || exit 1
profile="$HOST_CONFIG_HOME/VirtualStore$work/bin/trelvo.ini"
mkdir -p "$(dirname "$profile")"
{
  printf '[Factors]\r\nVisualisationEnabled=1\r\n'
  # Spectroscope, open, grid, logarithmic bands, the three peak colours.
  printf '[Factors_P1]\r\nOsciType=3\r\nOsciFlags=19\r\n'
  printf '[Window_P1]\r\nLeft=40\r\nTop=420\r\nRight=440\r\nBottom=640\r\n'
  # Oscilloscope, open, grid.
  printf '[Factors_P2]\r\nOsciType=0\r\nOsciFlags=3\r\n'
  printf '[Window_P2]\r\nLeft=460\r\nTop=420\r\nRight=860\r\nBottom=640\r\n'
  # A wide peak meter, open, grid, RMS.
  printf '[Factors_P3]\r\nOsciType=2\r\nOsciFlags=8195\r\n'
  printf '[Window_P3]\r\nLeft=40\r\nTop=650\r\nRight=440\r\nBottom=730\r\n'
} >"$profile"

"$work/bin/trelvo" "$work/tone.wav" >"$work/log.txt" 2>&1 &
editor=$!
fail() {
  echo "FAIL ($mode): $*"
  [[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && cp "$work"/*.png "$SHOTS/" 2>/dev/null
  cat "$work/log.txt"
  kill "$editor" 2>/dev/null
  exit 1
}
frame=$(find_window "tone.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"
spectrum=$(find_window "^Visualisation 1$")
scope=$(find_window "^Visualisation 2$")
meter=$(find_window "^Visualisation 3$")
[[ -n "$spectrum" && -n "$scope" && -n "$meter" ]] || fail "the three visualisation windows did not open"
# The space bar in the spectroscope's window plays the active project.
xdo "$spectrum" windowfocus --sync "$spectrum"
wait_focus "$spectrum" || fail "the spectroscope did not get the keyboard"
xkey "$spectrum" space

shot() { timeout 10 import -window "$1" "$2" 2>/dev/null; }
# Reads a window picture: the drawing area is the black field; prints the
# tallest bar's place across it (0..1) and the share of the field's height
# that the green trace spans.
measure() {
  python3 - "$1" <<'PY'
import sys, subprocess
out = subprocess.run(["convert", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True).stdout
info = subprocess.run(["identify", "-format", "%w %h", sys.argv[1]], capture_output=True, text=True).stdout.split()
w, h = int(info[0]), int(info[1])
px = lambda x, y: out[3 * (y * w + x): 3 * (y * w + x) + 3]
black = [(x, y) for y in range(h) for x in range(w) if px(x, y) == b"\0\0\0"]
if not black:
    print("none 0"); sys.exit()
x0 = min(x for x, _ in black); x1 = max(x for x, _ in black)
y0 = min(y for _, y in black); y1 = max(y for _, y in black)
def lit(p):
    r, g, b = p
    return (r, g, b) != (0, 0, 0) and not (r == g == b)
heights = [sum(1 for y in range(y0, y1 + 1) if lit(px(x, y))) for x in range(x0, x1 + 1)]
best = max(range(len(heights)), key=lambda i: heights[i])
rows = [y for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if px(x, y) == b"\0\xff\0"]
span = (max(rows) - min(rows) + 1) / (y1 - y0 + 1) if rows else 0
print("%.4f %.3f %d" % ((best + 0.5) / (x1 - x0 + 1), span, heights[best]))
PY
}
# The 1 kHz band of 50: band 25 of 0..49 holds the bins from 990 to 1098 Hz.
at_tone() {
  shot "$spectrum" "$work/spectrum.png" || return 1
  read -r place _ height <<<"$(measure "$work/spectrum.png")"
  [[ "$place" != none ]] && python3 -c "import sys; p=float(sys.argv[1]); sys.exit(0 if 25/50 <= p <= 26/50 and int(sys.argv[2]) > 20 else 1)" "$place" "$height"
}
wave_shown() {
  shot "$scope" "$work/scope.png" || return 1
  read -r _ span _ <<<"$(measure "$work/scope.png")"
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 0.3 else 1)" "$span"
}
wait_until 20 at_tone || fail "the spectroscope's tallest bar is not at 1 kHz ($(measure "$work/spectrum.png"))"
wait_until 20 wave_shown || fail "the oscilloscope shows no wave ($(measure "$work/scope.png"))"
# The wide meter's bars over its black field (-60 to 0 dB): where the
# bars' end mark (0x7F7F00) and the RMS mark (white) stand, in dB; "none"
# when no bar is drawn.
meter_marks() {
  python3 - "$1" <<'PY'
import sys, subprocess
out = subprocess.run(["convert", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True).stdout
w, h = map(int, subprocess.run(["identify", "-format", "%w %h", sys.argv[1]], capture_output=True, text=True).stdout.split())
px = lambda x, y: out[3 * (y * w + x): 3 * (y * w + x) + 3]
black = [(x, y) for y in range(h) for x in range(w) if px(x, y) == b"\0\0\0"]
if not black:
    print("none none"); sys.exit()
x0 = min(x for x, _ in black); x1 = max(x for x, _ in black) + 1
y0 = min(y for _, y in black); y1 = max(y for _, y in black) + 1
db = lambda x: "%.2f" % ((x - x0) / (x1 - x0) * 60 - 60)
ends = [x for y in range(y0, y1) for x in range(x0, x1) if px(x, y) == b"\x7f\x7f\0"]
rms = [x for y in range(y0, y1) for x in range(x0, x1) if px(x, y) == b"\xff\xff\xff"]
print(db(min(ends)) if ends else "none", db(min(rms)) if rms else "none")
PY
}
# The tone's peak is -6 dB, its RMS 3 dB lower.
rms_below_peak() {
  shot "$meter" "$work/meter.png" || return 1
  read -r peak rms <<<"$(meter_marks "$work/meter.png")"
  [[ "$peak" != none && "$rms" != none ]] &&
    python3 -c "import sys; p, r = map(float, sys.argv[1:]); sys.exit(0 if -7.5 <= p <= -4.5 and -3.6 <= r - p <= -2.4 else 1)" "$peak" "$rms"
}
wait_until 20 rms_below_peak || fail "the meter's RMS mark is not 3 dB below its peak (peak, RMS: $(meter_marks "$work/meter.png"))"
if [[ -n "${SHOTS:-}" ]]; then
  mkdir -p "$SHOTS"
  timeout 10 import -window root "$SHOTS/visualisation-$mode.png"
  cp "$work/spectrum.png" "$SHOTS/spectrum-$mode.png"
  cp "$work/scope.png" "$SHOTS/scope-$mode.png"
fi
echo "spectroscope peak at $(measure "$work/spectrum.png" | cut -d' ' -f1) of its width; oscilloscope spans $(measure "$work/scope.png" | cut -d' ' -f2) of its height; meter peak and RMS at $(meter_marks "$work/meter.png") dB"
xkey "$frame" space

# Stopped, the meter keeps what it showed until its caption's Reset (x 33
# to 64 of the strip) clears it.
rms_below_peak || fail "the stopped meter lost its bars before Reset"
window_origin "$meter" || fail "no place of the meter"
xdo "$meter" mousemove $((wx + 48)) $((wy + 6)) click 1 || fail "no click on Reset"
# Cleared, no bar has an end and the RMS mark (of nothing) lies at the base.
cleared() {
  shot "$meter" "$work/meter.png" || return 1
  read -r peak rms <<<"$(meter_marks "$work/meter.png")"
  [[ "$peak" == none && ( "$rms" == none || "$rms" == -60.00 ) ]]
}
wait_until 10 cleared || fail "Reset left the meter's bars (peak, RMS: $(meter_marks "$work/meter.png"))"
[[ -n "${SHOTS:-}" ]] && cp "$work/meter.png" "$SHOTS/meter-reset-$mode.png"
# Setup (the strip's first 32 pixels) opens the popup over the window, 10
# pixels left of and 22 above the click; its third entry, "Peakmeter",
# reached by keys from the first, makes the wide spectroscope a meter 90
# pixels high.
window_origin "$spectrum" || fail "no place of the spectroscope"
xdo "$spectrum" mousemove $((wx + 12)) $((wy + 6)) click 1 || fail "no click on Setup"
popup_shown() {
  screenshot popup.png && python3 - "$work/popup.png" "$wx" "$wy" <<'PY'
import sys, subprocess
# A menu stands over the spectroscope's black field where the click was.
out = subprocess.run(["convert", sys.argv[1], "-crop", "60x60+%d+%d" % (int(sys.argv[2]) + 10, int(sys.argv[3]) + 30),
                      "-depth", "8", "rgb:-"], capture_output=True).stdout
sys.exit(0 if out.count(b"\0\0\0") * 2 < len(out) // 3 else 1)
PY
}
wait_until 10 popup_shown || fail "Setup opened no popup over the window"
[[ -n "${SHOTS:-}" ]] && cp "$work/popup.png" "$SHOTS/popup-$mode.png"
xdo "$spectrum" mousemove $((wx + 40)) $((wy + 6 - 22 + 10)) || fail "no move onto the popup"
xdo "$spectrum" key Down Down Return || fail "no keys to the popup"
window_height() { xwininfo -id "$1" 2>/dev/null | awk '/^ *Height:/ {print $2}'; }
meter_high() { (( $(window_height "$spectrum") <= 90 )); }
wait_until 10 meter_high || fail "the popup's Peakmeter left the spectroscope $(window_height "$spectrum") pixels high"
# A right click in the oscilloscope opens the popup there and picks
# nothing when the button comes up; Escape closes it, the scope stays.
window_origin "$scope" || fail "no place of the oscilloscope"
scope_height=$(window_height "$scope")
xdo "$scope" mousemove $((wx + 100)) $((wy + 100)) click 3 || fail "no right click on the oscilloscope"
wx=$((wx + 90)) wy=$((wy + 70))
wait_until 10 popup_shown || fail "the right button opened no popup"
xdo "$scope" key Escape || fail "no Escape to the popup"
wait_until 10 not popup_shown || fail "Escape left the popup open"
[[ "$(window_height "$scope")" == "$scope_height" ]] || fail "the right click changed the oscilloscope"

# Clicks the control of a dialog that shows TEXT.
click_text() {
  local l t r b
  read -r l t r b <<<"$(awk -v want="$2" '$1 == "control" && $NF == want {print $5, $6, $7, $8; exit}' "$HOST_DISPLAY_DUMP/$1.txt")"
  [[ -n "$b" ]] || return 1
  window_origin "$1"
  xdo "$1" mousemove $((wx + (l + r) / 2)) $((wy + (t + b) / 2)) click 1
}
# The longest run of lit pixels across the black field, as a share of its width.
bar_reach() {
  python3 - "$1" <<'PY'
import sys, subprocess
out = subprocess.run(["convert", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True).stdout
w, h = map(int, subprocess.run(["identify", "-format", "%w %h", sys.argv[1]], capture_output=True, text=True).stdout.split())
px = lambda x, y: out[3 * (y * w + x): 3 * (y * w + x) + 3]
black = [(x, y) for y in range(h) for x in range(w) if px(x, y) == b"\0\0\0"]
if not black:
    print(0); sys.exit()
x0 = min(x for x, _ in black); x1 = max(x for x, _ in black)
y0 = min(y for _, y in black); y1 = max(y for _, y in black)
lit = lambda p: p != b"\0\0\0" and not (p[0] == p[1] == p[2])
print("%.3f" % max(sum(1 for x in range(x0, x1 + 1) if lit(px(x, y))) / (x1 - x0 + 1) for y in range(y0, y1 + 1)))
PY
}
xkey "$frame" r
recorder=$(find_window "Record Parameter")
[[ -n "$recorder" ]] || fail "R opened no record dialog"
settle "$recorder"
wait_until 10 click_text "$recorder" Visual. || fail "the record dialog has no Visual. button"
record=$(find_window "^Visualisation \(R\)$")
[[ -n "$record" ]] || fail "Visual. opened no record visualisation"
# Side by side, so that both are seen whole.
xdotool windowmove "$recorder" 470 0
xdotool windowmove "$record" 0 560
settle "$record"
click_text "$recorder" "&Record" || fail "the record dialog has no Record button"
at_level() {
  shot "$record" "$work/record.png" || return 1
  python3 -c "import sys; sys.exit(0 if 0.9 <= float(sys.argv[1]) <= 0.99 else 1)" "$(bar_reach "$work/record.png")"
}
wait_until 20 at_level || fail "the record meter does not reach -3 dB ($(bar_reach "$work/record.png") of its width)"
echo "record meter reaches $(bar_reach "$work/record.png") of its width (-3 dB is 0.95)"
[[ -n "${SHOTS:-}" ]] && timeout 10 import -window root "$SHOTS/record-$mode.png"
xkey "$recorder" Escape
keep=$(find_window "Recording finished")
[[ -n "$keep" ]] || fail "no keep question after the take"
xkey "$keep" Return
xkey "$frame" s
xkey "$frame" alt+F4
ends "$editor" || exit 1
