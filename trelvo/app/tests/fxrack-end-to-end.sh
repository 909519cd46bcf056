#!/usr/bin/env bash
# The FX rack worked by X events under a virtual X display (the end-to-end
# program is the first argument; "openbox" as the second runs it under that
# window manager). In each played file, from the drag on, the 3 kHz tone
# must rise and the 170 Hz tone stay as the equalizer's response at each
# says (measured by the program on a fresh equalizer), as numpy's FFT
# measures the tones before and after the drag.
# Exits 77 (skipped) when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
source "$(dirname "$0")/xvfb-display.sh"
# The rack's pictures lie in the bitmap folder beside the program.
ln -s "$built/bitmaps" "$(dirname "$program")/bitmaps" 2>/dev/null || [[ -e "$(dirname "$program")/bitmaps" ]] || exit 1
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
# Two tones of about -32 dB each, the same on both channels: quiet enough
# that the chain's compressor leaves even the lifted tone alone.
sox -n -r 44100 -c 1 -b 16 "$work/a.wav" synth 6 sine 170 gain -20 || exit 1
sox -n -r 44100 -c 1 -b 16 "$work/b.wav" synth 6 sine 3000 gain -20 || exit 1
sox -m "$work/a.wav" "$work/b.wav" -c 2 "$work/tones.wav" remix 1 1 norm -26 || exit 1
# For the displays: loud, with a tone of its own on each channel.
sox -n -r 44100 -c 2 -b 16 "$work/loud.wav" synth 6 sine 300 sine 450 gain -3 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=realtime
# Each test in a program of its own: the second starts from a fresh window
# layout.
"$program" --gtest_filter='-*ShowWhatPlays' >"$work/log.txt" 2>&1
status=$?
if [[ $status == 0 ]]; then
  "$program" --gtest_filter='*ShowWhatPlays' >>"$work/log.txt" 2>&1
  status=$?
fi
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in close-open close-dragged close-menu close-preset close-compressor-off ok-open ok-dragged close-rack ok-rack-dragged \
    stereo-before stereo-playing spectrum-before spectrum-playing stereo-rack-playing spectrum-rack-playing denoiser-editor; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
"$py" - "$work" <<'PY' || exit 1
import sys, wave
import numpy as np
work = sys.argv[1]
rate = 44100

def read(name):
    with wave.open(name, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit("FAIL: %s is not 16-bit stereo" % name)
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64).reshape(-1, 2)

def level(x, f):
    # The tone's amplitude from a Hann-windowed FFT over whole seconds.
    n = len(x)
    spec = np.abs(np.fft.rfft(x * np.hanning(n)))
    k = int(round(f * n / rate))
    return spec[k - 2:k + 3].max() * 2 / np.hanning(n).sum()

src = read(work + "/tones.wav")[:, 0]
drags = [int(v) for v in open(work + "/drags.txt").read().split()]
# The equalizer's own gain at each tone, as the program measured it on a
# fresh equalizer with the kept settings.
response = dict(zip((170, 3000), (float(v) for v in open(work + "/response.txt").read().split())))
print("the band's response: %+.2f dB at 170 Hz, %+.2f dB at 3000 Hz" % (response[170], response[3000]))
if response[3000] < 6:
    sys.exit("FAIL: the kept band lifts 3 kHz by only %.2f dB" % response[3000])
ref = src[int(0.2 * rate):int(0.2 * rate) + rate // 2]
for name, drag in zip(("out-close", "out-ok"), drags):
    y = read(work + "/" + name + ".wav")[:, 0]
    onset = int(np.argmax(np.abs(y) > 100))
    y = y[onset:]
    before = y[int(0.2 * rate):int(0.2 * rate) + rate // 2]
    # The file device is fed about half a second ahead of the play clock
    # that dated the drag: the changed gain is heard from a second on.
    a = drag + rate
    after = y[a:a + rate // 2]
    if len(after) < rate // 2:
        sys.exit("FAIL: %s ends %d frames after the drag at %d" % (name, len(y) - drag, drag))
    # Before the drag both tones keep their balance (the mix's own gain is
    # the same for both); from the drag on each moves by the band's response.
    gain = {f: 20 * np.log10(level(before, f) / level(ref, f)) for f in (170, 3000)}
    if abs(gain[170] - gain[3000]) > 0.3:
        sys.exit("FAIL: %s: before the drag 170 Hz played %.2f dB and 3 kHz %.2f dB" % (name, gain[170], gain[3000]))
    for f in (170, 3000):
        moved = 20 * np.log10(level(after, f) / level(before, f))
        print("%s: %d Hz %.2f dB against the source before the drag, %+.2f dB after it" % (name, f, gain[f], moved))
        if abs(moved - response[f]) > 0.5:
            sys.exit("FAIL: %s: the %d Hz tone moved %+.2f dB with the drag, the band's response is %+.2f dB"
                     % (name, f, moved, response[f]))
PY
echo "ok ($wm)"
