#!/usr/bin/env bash
# The audio driver chosen in the preferences on a virtual X display, bare or
# (with "openbox" as the second argument) under a window manager. On the
# "Audio Driver" page of Options > Preferences... the "PC AV" box is checked
# and the "DirectSound" driver chosen from the driver popup (each answered
# reboot alert closed with Enter); after a restart the sound-device
# library's driver plays into the WAV-file device: Play until the song
# position line moved a bar or more, Stop,
# quit, and the file covers the played time (silence: no audio region
# plays) and no more than the run. The choice
# stays in the preferences file and the page shows it after another start.
# Usage: audio-driver-end-to-end.sh KESTROM [bare|openbox]
# Exits 77 (skipped) when Xvfb, xdotool or sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
built="$1"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
# The sound-device library is installed beside the program.
ln "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" 2>/dev/null ||
  cp "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" || exit 1
command -v soxi >/dev/null 2>&1 || { echo "skipped: sox is not installed"; exit 77; }
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
python=python3
screen="$(dirname "$0")/../../editors/tests/arrange-screen.py"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
helpers="$(dirname "$0")/../../../trelvo/app/tests"
source "$(dirname "$0")/driver-page.sh"
export HOST_AUDIO=file HOST_AUDIO_OUT="$work/out.wav" HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  screenshot "failed" && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/failed.png" "$KEEP_SHOTS/kestrom-audio-$mode-failed.png"
  shown_windows
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}
start() {
  "$program" >>"$work/log.txt" 2>&1 &
  sequencer=$!
  frame=$(find_window "^Quarn Kestrom 7 DEMO$")
  [[ -n "$frame" ]] || fail "the sequencer shows no window"
  focus_frame || fail "the frame did not get the keyboard"
}
quit() {
  focus_frame
  xkey "$frame" alt+F4
  ends "$sequencer" || fail "the sequencer did not quit cleanly"
  sequencer=""
}
# First start: no driver; the page is opened and DirectSound chosen.
start
open_driver_page
screenshot "driver-page-$mode-before"
choose_directsound
screenshot "driver-page-$mode-chosen"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/driver-page-*.png "$KEEP_SHOTS"/
quit

prefs=$(find "$work" -name '*.PRF' | head -1)
[[ -n "$prefs" ]] || fail "no preferences file was written"
python3 - "$prefs" <<'PY' || fail "the preferences file does not hold the choice"
import sys
d = open(sys.argv[1], 'rb').read()
name = d[12772:12772 + 12]
launch = int.from_bytes(d[8812:8816], 'big')
print('driver', name, 'launch word', hex(launch))
assert name == b'DirectSound\0', name
assert launch == 2, hex(launch)
PY

# Second start: the driver launches; Play until the position line has
# moved a bar or more, then Stop.
rm -f "$work/out.wav"
launched=$(now_us)
start
focus_frame || fail "no keyboard"
# The arrange window's song position line: played until it moved 40
# pixels (at least a bar at the window's zoom: 2 s at 120).
line_now() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null &&
    "$python" "$screen" boxes "$work/now.ppm" | awk '$1 == "line" {print $2}'
}
line0=$(line_now)
((${line0:--1} >= 0)) || fail "the arrange window shows no song position line"
t0=$(now_us)
xkey "$frame" KP_0
line_moved() { local x; x=$(line_now); ((${x:--1} >= line0 + 40)); }
wait_until 30 line_moved || fail "the song position line did not move while playing"
xkey "$frame" Return
t1=$(now_us)
quit
ended=$(now_us)
wait_file "$work/out.wav" || fail "the WAV-file device wrote no file"
played=$(soxi -D "$work/out.wav")
echo "played $(( (t1 - t0) / 1000 )) ms of $(( (ended - launched) / 1000 )) ms run, the file holds $played s"
# The device plays from the driver's open at launch (its latency is
# measured then) to its close at quit: the file covers the played time and
# no more than the run.
python3 - "$played" "$t0" "$t1" "$launched" "$ended" <<'PY' || fail "the file's length does not cover the played time"
import sys
length = float(sys.argv[1])
t0, t1, launched, ended = (int(v) for v in sys.argv[2:])
assert (t1 - t0) / 1e6 <= length <= (ended - launched) / 1e6, length
PY
rate=$(soxi -r "$work/out.wav")
[[ "$rate" == 44100 ]] || fail "the file's rate is $rate"

# Third start: the page shows the choice kept.
start
open_driver_page
read -r _ _ filled <<<"$(boxes | sort -n -k2,2 -k1,1 | head -1)"
[[ "$filled" == 1 ]] || fail "the PC AV box is not checked after a restart"
screenshot "driver-page-$mode-kept"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/driver-page-*.png "$KEEP_SHOTS"/
quit
echo "ok ($mode)"
