#!/usr/bin/env bash
# The background window on a virtual X display, bare or (with "openbox" as
# the second argument) under a window manager: a 10-minute WAV made by sox
# dropped on track 1 has its overview built in the background; while that
# runs the window "Background Process" shows the job and its file, a bar
# that fills and the time still needed; a double click asks about the job
# (Continue leaves it); the window goes once the overview file is written.
# Usage: background-window-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-background-window
source "$(dirname "$0")/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
sox -n -r 44100 -b 16 -c 1 "$work/long.wav" synth 600 sine 440 gain -6 || exit 1

open_bars_song
"$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/long.wav" || fail "the arrange window did not take the drop"
jobs_window=$(find_window '^Background Process$')
[[ -n "$jobs_window" ]] && viewable "$jobs_window" || fail "no background window while the overview is built"
pictured "$jobs_window" || fail "the background window is not shown as drawn"
screenshot "jobs-$mode" && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/jobs-$mode.png" "$KEEP_SHOTS/$shots-$mode.png"
[[ -f "$work/long.ovm" ]] && fail "the overview was written before the job ran"
# Its client area (240 x 48) within the window the server shows.
read -r ww wh < <(xwininfo -id "$jobs_window" | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
((ww >= 240 && wh >= 48 && ww < 300 && wh < 100)) || fail "the background window is ${ww}x${wh}"
# A double click asks about the first job; Continue leaves it running.
xdo "$jobs_window" mousemove --window "$jobs_window" 120 40 click --repeat 2 --delay 80 1
question=$(second_window "$frame")
[[ -n "$question" && "$question" != "$frame" && "$question" != "$jobs_window" ]] || fail "the double click asked nothing"
screenshot "question-$mode"
xkey "$question" Tab
xkey "$question" Return
wait_gone "$question" 10 || fail "the question did not go"
# The job goes on to its end: the overview file appears, the window goes.
wait_file "$work/long.ovm" 60 || fail "no overview file after the background job"
wait_gone "$jobs_window" 20 || fail "the background window stayed after its last job"
quit
echo "PASS"
