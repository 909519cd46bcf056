#!/usr/bin/env bash
# MIDI notes from outside played by the wave player, on a virtual X display,
# bare or (with "openbox" as the second argument) under a window manager.
# A double click on the new song's WAVE track opens the key map window and
# makes that track the one MIDI input plays through; key C5 gets a 2 s
# 440 Hz tone made by sox (at -6 dB) and the Device menu the WAV-file
# output. Two note-ons arrive on loopback input port 1, one after the
# other: velocity 100 and velocity 50 (levels 78 and 39 at master volume
# 100: -4.23 and -10.25 dB). When the program has quit, the output holds the
# tone twice, each at the source's level times its velocity's gain. A
# 24-bit file chosen for another key is refused with the player's message.
# Usage: wave-player-midi-end-to-end.sh KESTROM MODE. Exits 77 (skipped)
# when Xvfb, xdotool, sox, ImageMagick or numpy is missing.
set -u
shots=wave-midi
source "$(dirname "$0")/keymap-session.sh"
mkfifo "$work/midi-in" || exit 1
export HOST_AUDIO=file HOST_MIDI=loopback HOST_MIDI_IN="$work/midi-in" HOST_AUDIO_OUT="$work/out.wav"
tone 2
# Lines "<port> <hex bytes>" into the loopback's input pipe.
play() { printf '%s\n' "$@" >"$work/midi-in"; }
# The output has grown by at least N bytes since MARK.
grown() { (( $(written) - $1 >= $2 )); }

start
open_key_map
assign_c5
# The filter off, so the level is the velocity's alone.
click_at 389 $c5
wait_until 5 filter_off || fail "a click on the filter button did not turn C5's filter off"
choose_file_output

# 2 s of stereo 16-bit sound is 352800 bytes; each note is waited for until
# most of it has been written, then the next one is sent.
mark=$(written)
play "1 90 54 64"
wait_until 20 grown "$mark" 340000 || fail "the note-on of velocity 100 on port 1 played nothing"
play "1 80 54 00"
mark=$(written)
wait_until 10 grown "$mark" 60000 || fail "the output stopped after the first note"
play "1 90 54 32" "1 80 54 00"
mark=$(written)
wait_until 20 grown "$mark" 400000 || fail "the note-on of velocity 50 was not followed by its sound"
# A 24-bit file chosen for B5 (the row below C5) is refused with the
# player's message in the program's texts, the path put in, under its
# caption; after OK the row stays without a file.
sox -n -r 44100 -b 24 -c 1 "$work/deep.wav" synth 0.2 sine 440 || exit 1
click_at 85 $((c5 + 14))
file_dialog "^Open$" "$work/deep.wav" "a click on B5's file name"
box=$(find_window "^WavePlayer Error$")
[[ -n "$box" ]] || fail "a 24-bit file gave no message titled WavePlayer Error"
wait_until 5 shows "$box" Static "Invalid format: .*deep\.wav" || fail "the message does not say the format is invalid"
shot refused
xkey "$box" Return
wait_gone "$box" || fail "the message did not close on Return"

quit_closing_output

# Two sounding stretches of about 2 s of 440 Hz, at -6 dB times the gains of
# levels 78 (-423) and 39 (-1025 hundredths of a dB), on both channels.
"$python" - "$HOST_AUDIO_OUT" <<'PY' || fail "the output does not hold the two notes at their levels"
import sys, wave
import numpy as np
with wave.open(sys.argv[1]) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels) / 32768.0
loud = np.abs(data[:, 0]) > 0.02
idx = np.flatnonzero(loud)
if len(idx) == 0:
    sys.exit('silent output')
# Stretches split where the sound pauses for more than 50 ms.
breaks = np.flatnonzero(np.diff(idx) > rate // 20)
starts = np.concatenate(([idx[0]], idx[breaks + 1]))
ends = np.concatenate((idx[breaks], [idx[-1]]))
print(f'{len(starts)} stretches: ' + ', '.join(f'{(e - s) / rate:.2f} s' for s, e in zip(starts, ends)))
if len(starts) != 2:
    sys.exit('not two notes')
ok = True
for (s, e), level in zip(zip(starts, ends), (-423, -1025)):
    body = data[s + rate // 5: e - rate // 5]
    peaks = np.sqrt(2) * np.sqrt(np.mean(body ** 2, axis=0))
    freq = np.argmax(np.abs(np.fft.rfft(body[:, 0] * np.hanning(len(body))))) * rate / len(body)
    expected = 10 ** (-6 / 20) * 10 ** (level / 2000)
    print(f'{freq:.1f} Hz, amplitude {peaks.round(4)} (expected {expected:.4f})')
    ok &= abs(freq / 440 - 1) < 0.015 and all(abs(p / expected - 1) < 0.03 for p in peaks) \
        and abs((e - s) / rate - 2) < 0.1
sys.exit(0 if ok else 'wrong tone or level')
PY
echo "PASS ($mode)"
