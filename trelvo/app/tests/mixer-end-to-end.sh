#!/usr/bin/env bash
# The mixer window under a virtual X display, bare or with openbox (second
# argument "openbox"): the end-to-end program (its first argument) opens
# the mixer of a two-track VIP (a 440 Hz sine on track 1, pink noise on
# track 2), drags track 2's fader to the bottom and plays the project on
# the file device; then it pans track 1 to a quarter and saves the mix as a
# wave file. numpy checks that the played output holds the sine and no
# noise above the floor of the sine alone, and that the saved mix is the
# sine with the right side at the pan law's share of the left. Then track 1's
# 1 kHz EQ band turned to +12 dB: the second playing raises the sine by what
# that peak band gives at 440 Hz against the first, flat playing.
# Exits 77 (skipped) when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
source "$(dirname "$0")/xvfb-display.sh"
# The generated default skin, beside the program as it runs here.
ln -s "$built/bitmaps" "$(dirname "$program")/bitmaps" || exit 1
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "SKIP: numpy is missing"; exit 77; }
[[ "$wm" == openbox ]] && start_openbox
sox -n -r 44100 -c 2 -b 16 "$work/sine.wav" synth 3 sine 440 gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 3 pinknoise gain -30 || exit 1
# The meters follow the play position: the file device plays in real time.
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=realtime
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in mixer-open mixer-fader-down mixer-playing mixer-pan-tip mixer-panned mixer-eq mixer-aux mixer-mono mixer-half; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
/usr/bin/python3 - "$work/sine.wav" "$work/noise.wav" "$work/flat.wav" "$work/mix.wav" "$work/mixer.txt" "$work/eq.wav" \
  "$work/aux.wav" "$work/mono.wav" "$work/mixer.vip" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(name):
    with wave.open(name, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit("FAIL: %s is not 16-bit stereo" % name)
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return data.reshape(-1, 2)

def floor_db(x):
    # The median level of the spectrum away from 440 Hz and its harmonics'
    # neighbourhood: the noise floor.
    n = 1 << 16
    seg = x[:n] if len(x) >= n else np.pad(x, (0, n - len(x)))
    spec = np.abs(np.fft.rfft(seg * np.hanning(n))) + 1e-9
    freqs = np.fft.rfftfreq(n, 1 / 44100)
    keep = (np.abs(freqs - 440) > 50) & (freqs > 30)
    return 20 * np.log10(np.median(spec[keep])), 20 * np.log10(spec[np.argmin(np.abs(freqs - 440))])

sine, noise, out, mix = (read(n) for n in sys.argv[1:5])
words = open(sys.argv[5]).read().split()
pan, volume = int(words[0]), int(words[1])
eq_gain, eq_freq, eq_q = (float(v) for v in words[2:5])
send_level = float(words[5])
if volume != -32748:
    sys.exit("FAIL: track 2's volume word is %d" % volume)
# The played output: skip its silent start, then one stretch of sound.
played = out[:, 0]
start = np.argmax(np.abs(played) > 100)
played = played[start + 4410:]
if len(played) < 1 << 16:
    sys.exit("FAIL: only %d frames were played" % len(played))
ref_floor, ref_peak = floor_db(sine[4410:, 0])
got_floor, got_peak = floor_db(played)
noisy_floor, _ = floor_db(sine[4410:, 0] + noise[4410:, 0])
print("floors: sine alone %.1f dB, played %.1f dB, sine with the noise %.1f dB" % (ref_floor, got_floor, noisy_floor))
if abs(got_peak - ref_peak) > 1.0:
    sys.exit("FAIL: the sine plays at %.1f dB, the source has %.1f dB" % (got_peak, ref_peak))
if got_floor > ref_floor + 6:
    sys.exit("FAIL: the played noise floor %.1f dB lies above the sine's %.1f dB" % (got_floor, ref_floor))
if noisy_floor < ref_floor + 20:
    sys.exit("FAIL: the noise would not have shown (%.1f dB against %.1f dB)" % (noisy_floor, ref_floor))
# The saved mix: the left side the sine, the right side at the pan law's share.
if len(mix) < len(sine):
    sys.exit("FAIL: the saved mix has %d frames, the sine %d" % (len(mix), len(sine)))
left, right = mix[:len(sine), 0], mix[:len(sine), 1]
share = (pan + 32768) / 32768.0 if pan < 0 else 1.0
want_left = sine[:, 0] * (1.0 if pan <= 0 else (32768 - pan) / 32768.0)
if np.max(np.abs(left - want_left)) > 2:
    sys.exit("FAIL: the mix's left side is not the sine (off by %d)" % np.max(np.abs(left - want_left)))
ratio = np.sum(np.abs(right)) / max(1.0, np.sum(np.abs(left)))
if abs(ratio - share) > 0.01:
    sys.exit("FAIL: the right side holds %.3f of the left, the pan law %.3f" % (ratio, share))
print("the output holds the sine alone; the mix is panned %.3f to the right side" % share)

# The equalizer's run against the flat one, on the left side (the pan keeps
# it whole): the sine rises by the peak band's response at 440 Hz.
def band_db(f, fs=44100.0):
    # The peak band as the mixer designs it: an allpass of pole radius set by
    # the bandwidth, mixed by the gain; unity at the top of the band.
    v0 = 10 ** (eq_gain * 0.05)
    m = 1 / (v0 + 1)
    e = -np.cos(2 * np.pi * eq_freq / fs)
    c = np.exp(-2 * np.pi * (eq_freq / eq_q) / fs)
    def h(w):
        z1 = np.exp(-1j * w)
        a = (c + (c + 1) * e * z1 + z1 * z1) / (1 + (c + 1) * e * z1 + c * z1 * z1)
        return abs((1 - a) * (1 - m) + (1 + a) * m)
    return 20 * np.log10(h(2 * np.pi * f / fs) / h(np.pi * 127 / 128))

boosted = read(sys.argv[6])[:, 0]
boosted = boosted[np.argmax(np.abs(boosted) > 100) + 4410:]
if len(boosted) < 1 << 16:
    sys.exit("FAIL: only %d frames were played with the equalizer" % len(boosted))
_, eq_peak = floor_db(boosted)
want = band_db(440)
print("the 1 kHz band at %.1f dB raises 440 Hz by %.2f dB (the band gives %.2f dB, %.2f dB at its centre)"
      % (eq_gain, eq_peak - got_peak, want, band_db(eq_freq)))
if abs(band_db(eq_freq) - eq_gain) > 0.5:
    sys.exit("FAIL: the band model gives %.2f dB at its centre" % band_db(eq_freq))
if want < 3 or abs(eq_peak - got_peak - want) > 0.75:
    sys.exit("FAIL: the equalizer raised 440 Hz by %.2f dB, its band gives %.2f dB" % (eq_peak - got_peak, want))

# The AUX send: the bus adds the track's signal at the send level, so the
# left side's sine rises by 1 + level against the equalizer's run.
def played_part(name):
    x = read(name)
    x = x[np.argmax(np.abs(x[:, 0]) > 100) + 4410:]
    if len(x) < 1 << 16:
        sys.exit("FAIL: only %d frames were played into %s" % (len(x), name))
    return x
aux = played_part(sys.argv[7])
if np.max(np.abs(aux)) >= 32767:
    sys.exit("FAIL: the output with the send clips")
_, aux_peak = floor_db(aux[:, 0])
want = 20 * np.log10(1 + send_level)
print("the send at %.3f raises 440 Hz by %.2f dB (1 + level gives %.2f dB)" % (send_level, aux_peak - eq_peak, want))
if send_level < 0.05 or abs(aux_peak - eq_peak - want) > 0.2:
    sys.exit("FAIL: the AUX send raised 440 Hz by %.2f dB, its level gives %.2f dB" % (aux_peak - eq_peak, want))
# Mono: both sides the same, their mean of the stereo run.
mono = played_part(sys.argv[8])
diff = np.max(np.abs(mono[:, 0] - mono[:, 1]))
_, mono_peak = floor_db(mono[:, 0])
_, aux_right = floor_db(aux[:, 1])
want = 20 * np.log10((10 ** (aux_peak / 20) + 10 ** (aux_right / 20)) / 2)
print("mono: sides differ by %d at most, 440 Hz at %.2f dB (the sides' mean %.2f dB)" % (diff, mono_peak, want))
# Each side gets its own dither: up to one step apart either way.
if diff > 2 or abs(mono_peak - want) > 0.3:
    sys.exit("FAIL: the mono output differs by %d between its sides, or plays at %.2f dB against %.2f dB"
             % (diff, mono_peak, want))
# The saved project holds the send (entry 0 to track 3 at its level) and the
# master's mono flag.
import struct
data = open(sys.argv[9], "rb").read()
at = data.find(b"taux")
if at < 0:
    sys.exit("FAIL: the saved project has no send record")
index, flags, target, level = struct.unpack("<iIif", data[at + 8:at + 24])
if (index, flags & 1, target) != (0, 0, 2) or abs(level - send_level) > 1e-6:
    sys.exit("FAIL: the saved send is %r" % ((index, flags, target, level),))
print("saved: send 0 to track %d at %.3f" % (target + 1, level))
PY
