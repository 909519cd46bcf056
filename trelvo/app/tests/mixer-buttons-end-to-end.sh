#!/usr/bin/env bash
# The mixer's setup, group, start-track and help buttons under a virtual X
# display, bare or with openbox (second argument "openbox"): the end-to-end
# program (its first argument) saves the mixer of a two-track VIP (a 440 Hz
# sine on track 1, pink noise on track 2) as a setup, drags track 2's fader
# to the bottom, loads the setup back and plays; then it groups the two
# faders and moves them by one; track 2's mute is switched off and back by
# the mute state button, and the tail's buttons are clicked. numpy checks that
# what played after the load holds the noise again beside the sine at its
# level, and that with the mute back only the sine played. The program
# checks the Multicard lamp's pixels itself (ImageMagick).
# Exits 77 (skipped) when Xvfb, xdotool, sox, numpy or ImageMagick is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
source "$(dirname "$0")/xvfb-display.sh"
# The generated default skin, beside the program as it runs here.
ln -s "$built/bitmaps" "$(dirname "$program")/bitmaps" || exit 1
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "SKIP: numpy is missing"; exit 77; }
command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || { echo "SKIP: ImageMagick is missing"; exit 77; }
[[ "$wm" == openbox ]] && start_openbox
sox -n -r 44100 -c 2 -b 16 "$work/sine.wav" synth 3 sine 440 gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 3 pinknoise gain -30 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=fast
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in buttons-mixer buttons-fader-down buttons-loaded buttons-grouped buttons-group-moved buttons-console buttons-help \
  buttons-snapshot-name buttons-bounce buttons-tail buttons-solo buttons-no-tracks buttons-playback-menu buttons-multicard \
  buttons-multicard-reopened; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
/usr/bin/python3 - "$work/sine.wav" "$work/noise.wav" "$work/loaded.wav" "$work/muted.wav" "$work/volume1.txt" \
  "$work/soloed.wav" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(name):
    with wave.open(name, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit("FAIL: %s is not 16-bit stereo" % name)
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return data.reshape(-1, 2)[:, 0]

def levels(x):
    # The median level of the spectrum away from 440 Hz (the noise floor)
    # and the level at 440 Hz.
    n = 1 << 16
    seg = x[:n] if len(x) >= n else np.pad(x, (0, n - len(x)))
    spec = np.abs(np.fft.rfft(seg * np.hanning(n))) + 1e-9
    freqs = np.fft.rfftfreq(n, 1 / 44100)
    keep = (np.abs(freqs - 440) > 50) & (freqs > 30)
    return 20 * np.log10(np.median(spec[keep])), 20 * np.log10(spec[np.argmin(np.abs(freqs - 440))])

def start(x):
    x = x[np.argmax(np.abs(x) > 100) + 4410:]
    if len(x) < 1 << 16:
        sys.exit("FAIL: only %d frames were played" % len(x))
    return x

sine, noise, played, muted = (read(n) for n in sys.argv[1:5])
played, muted = start(played), start(muted)
sine_floor, sine_peak = levels(sine[4410:])
both_floor, _ = levels(sine[4410:] + noise[4410:])
got_floor, got_peak = levels(played)
print("floors: sine alone %.1f dB, sine with the noise %.1f dB, played after the load %.1f dB"
      % (sine_floor, both_floor, got_floor))
if both_floor < sine_floor + 20:
    sys.exit("FAIL: the noise would not have shown (%.1f dB against %.1f dB)" % (both_floor, sine_floor))
if abs(got_floor - both_floor) > 3:
    sys.exit("FAIL: after the load the noise floor is %.1f dB, with the noise at its level %.1f dB"
             % (got_floor, both_floor))
if abs(got_peak - sine_peak) > 1.0:
    sys.exit("FAIL: the sine plays at %.1f dB, the source has %.1f dB" % (got_peak, sine_peak))
print("after the load the noise plays again beside the sine")
# Track 1 plays at its volume word's gain, (word + 32768) / 65536 of the
# source (both faders were moved with the group before): the noise would
# show at its floor lowered by that gain, the sine alone leaves the floor of
# the 16-bit output.
word = int(open(sys.argv[5]).read())
gain_db = 20 * np.log10((word + 32768) / 65536)
muted_floor, muted_peak = levels(muted)
print("with the mute set brought back: floor %.1f dB, sine %.1f dB (source %.1f dB, track 1 at %.2f dB)"
      % (muted_floor, muted_peak, sine_peak, gain_db))
noise_floor = both_floor + gain_db
if noise_floor < sine_floor + 6:
    sys.exit("FAIL: at %.2f dB the noise would not have shown (%.1f dB)" % (gain_db, noise_floor))
if muted_floor > sine_floor + 3:
    sys.exit("FAIL: with track 2 muted again the floor is %.1f dB, the sine alone has %.1f dB, with the noise %.1f dB"
             % (muted_floor, sine_floor, noise_floor))
if abs(muted_peak - (sine_peak + gain_db)) > 1.0:
    sys.exit("FAIL: with track 2 muted the sine plays at %.1f dB, expected %.1f dB" % (muted_peak, sine_peak + gain_db))
print("the mute set brought back keeps the noise out")
# Track 1 soloed (track 2 not muted): the sine alone, as with the mute.
solo_floor, solo_peak = levels(start(read(sys.argv[6])))
print("with track 1 soloed: floor %.1f dB, sine %.1f dB" % (solo_floor, solo_peak))
if solo_floor > sine_floor + 3:
    sys.exit("FAIL: with track 1 soloed the floor is %.1f dB, the sine alone has %.1f dB, with the noise %.1f dB"
             % (solo_floor, sine_floor, noise_floor))
if abs(solo_peak - (sine_peak + gain_db)) > 1.0:
    sys.exit("FAIL: with track 1 soloed the sine plays at %.1f dB, expected %.1f dB" % (solo_peak, sine_peak + gain_db))
print("the solo keeps the noise out")
PY
