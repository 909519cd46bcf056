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
# There the page's "Control Panel" button opens the driver's setup dialog
# with its combo boxes filled; the WAV-file output chosen in it and OK store
# the device's name and GUID (read back from the host's registry, the GUID
# computed here as the host names its devices), and the dialog of a further
# start shows the choice.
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
source "$(dirname "$0")/driver-page.sh"
export HOST_AUDIO=file HOST_AUDIO_OUT="$work/out.wav" HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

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

# The setup dialog of the driver, in front of the frame.
setup_dialog() {
  local w
  for w in $(xdotool search --name "^Orvu DirectSound Driver Setup$" 2>/dev/null); do
    viewable "$w" && { echo "$w"; return 0; }
  done
  return 1
}
# The page's "Control Panel" button (two rows below the PC AV box) opens it;
# sets $dialog to its window.
open_setup() {
  read -r bx by _ <<<"$(boxes | sort -n -k2,2 -k1,1 | head -1)"
  xdo "$frame" mousemove $((wx + bx + 20)) $((wy + by + 2 * spacing + 4)) click 1
  wait_until 10 setup_dialog >/dev/null || fail "Control Panel opened no setup dialog"
  dialog=$(setup_dialog)
  # The input box shows a capture device (or "No Driver"), the output box
  # the device expected.
  box_text() { sed -n "s/^control $2 ComboBox [0-9a-f]* -\?[0-9]* -\?[0-9]* -\?[0-9]* -\?[0-9]* //p" "$HOST_DISPLAY_DUMP/$1.txt"; }
  filled() { [[ -n "$(box_text "$1" 1008)" && "$(box_text "$1" 1009)" == "$2" ]]; }
  wait_until 10 filled "$dialog" "$2" || fail "the setup dialog's combo boxes do not show ${2} (shown: $(grep ' ComboBox ' "$HOST_DISPLAY_DUMP/$dialog.txt"))"
  drawn "$dialog" "setup-dialog-$mode-$1" || fail "the setup dialog is not drawn as the program drew it"
}
registry_values() { find "$work/home/registry/HKEY_CURRENT_USER" -ipath '*/Quarn/Studio/DirectSound/%values' | head -1; }

# Third start: the page shows the choice kept; its Control Panel button
# opens the driver's setup, where the WAV-file output is chosen.
start
open_driver_page
read -r _ _ filled <<<"$(boxes | sort -n -k2,2 -k1,1 | head -1)"
[[ "$filled" == 1 ]] || fail "the PC AV box is not checked after a restart"
screenshot "driver-page-$mode-kept"
open_setup first "Primary Sound Driver"
click_control "$dialog" 1009 || fail "the setup dialog has no output box"
xkey "$dialog" Down
wait_until 5 shows "$dialog" ComboBox "WAV file output" || fail "Down in the output box did not choose the WAV-file output"
click_control "$dialog" 1011 || fail "the setup dialog has no OK button"
wait_gone "$dialog" || fail "OK did not close the setup dialog"
answer_alert "the changed setup"
values=$(registry_values)
[[ -n "$values" ]] || fail "the setup stored nothing"
python3 - "$values" <<'PY' || fail "the stored output device is not the one chosen"
import re, sys
text = open(sys.argv[1]).read()
# Texts as the host's registry keeps them: quoted, or as bytes.
stored = dict(re.findall(r'^"(\w+)"=sz:"(.*)"$', text, re.M))
for name, data in re.findall(r'^"(\w+)"=hex\(1\):([0-9a-f,]*)$', text, re.M):
    stored[name] = bytes(int(b, 16) for b in data.split(',') if b).decode().rstrip('\0')
print('stored', stored or text)
# The host names its devices by two FNV-1a hashes of the mode (0 output)
# and the description.
def name_guid(description, mode):
    a, b, m = 0xcbf29ce484222325, 0x84222325cbf29ce4, (1 << 64) - 1
    for c in [ord('0') + mode] + list(description.encode()):
        a = ((a ^ c) * 0x100000001b3) & m
        b = ((b ^ ((c + 0x5b) & 0xFF)) * 0x100000001b3) & m
    d4 = [(b >> (56 - 8 * i)) & 0xFF for i in range(8)]
    d4[0] = (d4[0] & 0x3F) | 0x80
    return '{%08X-%04X-%04X-%s-%s}' % (a >> 32, (a >> 16) & 0xFFFF, (a & 0x0FFF) | 0x5000,
                                       ''.join('%02X' % x for x in d4[:2]), ''.join('%02X' % x for x in d4[2:]))
assert stored.get('OutName') == 'WAV file output', stored
assert stored.get('OutGUID') == name_guid('WAV file output', 0), (stored.get('OutGUID'), name_guid('WAV file output', 0))
PY
quit

# Fourth start: the dialog shows the stored device, and Escape leaves it.
start
open_driver_page
open_setup kept "WAV file output"
before=$(md5sum <"$(registry_values)")
xkey "$dialog" Escape
wait_gone "$dialog" || fail "Escape did not close the setup dialog"
[[ "$(md5sum <"$(registry_values)")" == "$before" ]] || fail "Escape changed the stored setup"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/driver-page-*.png "$work"/setup-dialog-*.png "$KEEP_SHOTS"/
quit
echo "ok ($mode)"
