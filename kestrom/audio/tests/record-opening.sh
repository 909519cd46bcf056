# The opening that the recording end-to-end runs share (sourced by a script
# called as SCRIPT KESTROM MODE SONG-AUDIO): the X session (with openbox in
# that mode), the driver page and record button helpers, the sound-device
# library beside the program, the WAV-file devices with 120 s of stereo
# noise as the input, and "two.mid", a song of three one-note tracks on
# channels 1 to 3, in $work. Exits 77 (skipped) when Xvfb, xdotool, sox,
# numpy or mido is missing.
program="$1"
built="$1"
mode="${2:-bare}"
songtool="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../../trelvo/app/tests/xvfb-display.sh"
command -v soxi >/dev/null 2>&1 || { echo "skipped: sox is not installed"; exit 77; }
need_mido_python
"$python" -c 'import numpy' 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
helpers="$(dirname "${BASH_SOURCE[0]}")/../../../trelvo/app/tests"
source "$(dirname "${BASH_SOURCE[0]}")/driver-page.sh"
source "$(dirname "${BASH_SOURCE[0]}")/record-buttons.sh"
# The sound-device library is installed beside the program.
ln "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" 2>/dev/null ||
  cp "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" || exit 1
export HOST_AUDIO=file HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_IN="$work/in.wav" HOST_MIDI=file \
  HOST_MIDI_OUT="$work/midi.txt"

# 120 s of stereo noise (the input runs from the driver's start on).
record_noise "$work/in.wav" 120 70 20000 || exit 1
voices_song "$work/two.mid" 3 || exit 1
