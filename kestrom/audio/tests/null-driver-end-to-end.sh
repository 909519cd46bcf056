#!/usr/bin/env bash
# A first start without preferences on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager: the sequencer
# asks for an audio driver and, the request answered with Enter, opens the
# preferences on their "Audio Driver" page. There the "ASIO" box is checked
# and the "Null" driver chosen from the driver popup (each reboot alert
# answered), and two switches of the "Audio" page are switched off and
# kept. After a restart the choice is found again and the engine runs
# on the driver: Play, Stop, Play, Stop, and the driver class's debugger
# output (HOST_DEBUG) tells how many parts the engine took while streaming
# and for how long: parts of 512 frames at 44100 Hz, as many as that time
# holds and the time the transport played, none while stopped.
# The song, saved with the Null driver open, carries a configuration block
# for every device kind, the ASIO one with the driver's objects; reopened and
# saved again, the blocks are the same bytes.
# Usage: null-driver-end-to-end.sh KESTROM [bare|openbox]
# Exits 77 (skipped) when Xvfb or xdotool (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
source "$(dirname "$0")/driver-page.sh"
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_DEBUG=1
# A first start: no preferences at all.
rm -f "$kestrom_prefs"

driver_request() {
  local f w
  for f in "$HOST_DISPLAY_DUMP"/*.txt; do
    w=$(basename "$f" .txt)
    viewable "$w" && shows "$w" Static "Please select an audio driver" && { echo "$w"; return 0; }
  done
  return 1
}

# First start: the request, then the page.
"$program" >>"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
wait_until 10 driver_request >/dev/null || fail "a first start did not ask for an audio driver"
request=$(driver_request)
wait_until 10 main_frame >/dev/null || fail "the sequencer shows no main window"
frame=$(main_frame)
shows "$request" Static "in the following preference dialog." && shows "$request" Button "Continue" ||
  fail "the request does not say what the program asks"
drawn "$request" "driver-request-$mode" || fail "the request is not drawn as the program drew it"
xkey "$request" Return
wait_gone "$request" || fail "Enter did not answer the request"
six_tabs_shown "answering the request "
wait_until 10 driver_selected || fail "the request opened the preferences on another page"
driver_page_shown
screenshot "driver-request-$mode-page"
focus_frame || fail "the frame did not get the keyboard"

# The ASIO box (the top row's right one), then its driver popup one row
# below (the spacing from the left column's flag boxes): the second entry
# of "ALSA", "Null", "Test".
read -r ax ay filled <<<"$(boxes | sort -n -k2,2 -k1,1 | head -2 | tail -1)"
read -r bx _ _ <<<"$(boxes | sort -n -k2,2 -k1,1 | head -1)"
[[ "$filled" == 0 && "$ax" -gt "$bx" ]] || fail "no unchecked ASIO box right of the PC AV box"
xdo "$frame" mousemove $((wx + ax + 4)) $((wy + ay + 4)) click 1
answer_alert "checking ASIO"
ys=($(boxes | awk -v x="$bx" '$1 < x + 3 && $1 > x - 3 {print $2}' | sort -n))
((${#ys[@]} >= 4)) || fail "the PC AV column shows ${#ys[@]} boxes"
spacing=$(((ys[3] - ys[1]) / 2))
xdo "$frame" mousemove $((wx + ax + 20)) $((wy + ay + spacing + 4)) click 1
wait_until 5 menu_shown || fail "the ASIO driver row opened no popup"
xkey "$frame" Down Down Return
answer_alert "choosing the ASIO driver"
screenshot "driver-request-$mode-chosen"

# The "Audio" tab: eight boxes in three groups, the inverted ones checked
# while their bits are clear (a first start: all but "Prepare Audio
# Playback when Stopped"). Create Undo file for "Normalize" (the fourth)
# and "Release Audio in Background if Stopped" (the sixth) are switched off.
read -r aleft aright _ <<<"$(tabs | sed -n 6p)"
audio_selected() { [[ "$(tabs 2>/dev/null | tail -n +2 | awk '$3 == 1 {print $1}')" == "$aleft" ]]; }
xdo "$frame" mousemove $((wx + (aleft + aright) / 2)) $((wy + row)) click 1
wait_until 10 audio_selected || fail "the Audio tab was not selected"
pattern() { boxes 2>/dev/null | sort -n -k2,2 | awk '{printf "%s", $3}'; }
shows_pattern() { [[ "$(pattern)" == "$1" ]]; }
wait_until 10 shows_pattern 11111101 || fail "the Audio page shows the boxes $(pattern), expected 11111101"
screenshot "audio-page-$mode-first"
for n in 4 6; do
  read -r cx cy _ <<<"$(boxes | sort -n -k2,2 | sed -n ${n}p)"
  xdo "$frame" mousemove $((wx + cx + 4)) $((wy + cy + 4)) click 1
  [[ $n == 4 ]] && { wait_until 10 shows_pattern 11101101 || fail "the Normalize box did not switch off: $(pattern)"; }
done
wait_until 10 shows_pattern 11101001 || fail "the Release box did not switch off: $(pattern)"
screenshot "audio-page-$mode-changed"
quit
prefs=$(find "$work/home" -name '*.PRF' | head -1)
[[ -n "$prefs" ]] || fail "no preferences file was written"
python3 - "$prefs" <<'PY' || fail "the preferences file does not hold the choice"
import sys
d = open(sys.argv[1], 'rb').read()
name = d[8672:8672 + 5]
chosen, launch = (int.from_bytes(d[o:o + 4], 'big') for o in (8808, 8812))
print('driver', name, 'chosen word', hex(chosen), 'launch word', hex(launch))
assert name == b'Null\0', name
assert launch == 0x200, (hex(chosen), hex(launch))
# The Audio page's switches: Normalize's undo off (bit set), the release off.
assert d[384] == 0x10 and d[385] & 0x30 == 0 and d[8821] & 0x80 == 0, (d[384], d[385], d[8821])
PY

# Second start: no request; the Null driver is launched and streams while
# the transport plays.
start
logged() { [[ $(grep -c "$1" "$work/log.txt") -ge $2 ]]; }
play_and_stop() {
  local n="$1" length="$2"
  xkey "$frame" KP_0
  wait_until 10 logged 'asio Null: streaming started' "$n" ||
    fail "Play started no streaming on the Null driver"
  local t0 t1
  t0=$(now_us)
  # The length of the play, not a wait for a result.
  sleep "$length"
  t1=$(now_us)
  xkey "$frame" Return
  wait_until 10 logged 'asio Null: streaming stopped' "$n" ||
    fail "Stop did not stop the streaming"
  echo "$t0 $t1" >>"$work/played.txt"
}
play_and_stop 1 2
# Again once the stop is logged: the running total of parts shows that none
# arrived between the two plays.
play_and_stop 2 1
driver_request >/dev/null && fail "a start with a driver chosen asked for one"
# The song carries the Null device's audio objects: File > Save As.
menu_save_as nullsong
quit
python3 - "$prefs" <<'PY' || fail "the launched driver is not among the chosen ones"
import sys
d = open(sys.argv[1], 'rb').read()
assert int.from_bytes(d[8808:8812], 'big') & 0x200, d[8808:8816].hex()
PY
grep 'asio Null: streaming' "$work/log.txt"
python3 - "$work/log.txt" "$work/played.txt" <<'PY' || fail "the parts did not arrive as the driver's rate and size give them"
import re, sys
lines = re.findall(r'asio Null: streaming started at (\d+) Hz, (\d+) frames a part', open(sys.argv[1]).read())
assert lines == [('44100', '512')] * 2, lines
stops = [tuple(float(v) for v in m) for m in re.findall(
    r'asio Null: streaming stopped: (\d+) parts of (\d+) frames at (\d+) Hz in ([0-9.]+) s \((\d+) in all\)',
    open(sys.argv[1]).read())]
played = [tuple(int(v) for v in l.split()) for l in open(sys.argv[2])]
assert len(stops) == 2 and len(played) == 2, (stops, played)
total = 0
for (parts, frames, rate, seconds, in_all), (t0, t1) in zip(stops, played):
    assert (frames, rate) == (512, 44100), (frames, rate)
    # As many parts as the streamed time holds (the first switch may bring
    # the catch-up of the output latency: a few parts more).
    expected = seconds * rate / frames
    assert expected - 2 - 0.02 * expected <= parts <= expected + 4 + 0.02 * expected, (parts, expected)
    # Streamed from Play (seen in the output before t0) to Stop (sent after t1).
    wall = (t1 - t0) / 1e6
    assert wall - 0.05 <= seconds <= wall + 1.5, (seconds, wall)
    total += parts
    # Nothing arrived while stopped: the count in all is the sum of the plays.
    assert in_all == total, (in_all, total)
print('parts', [s[0] for s in stops], 'in', [s[3] for s in stops], 's')
PY

# Reopened, the song's blocks are those it was saved with, and saved again
# they are the same bytes.
"$program" "$work/nullsong.MSP" >>"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO")
[[ -n "$frame" ]] || fail "the sequencer shows no window with the song"
focus_frame || fail "the frame did not get the keyboard"
menu_save_as again
quit
blocks="$(dirname "$0")/audio_config_blocks.py"
python3 "$blocks" "$work/nullsong.MSP" || fail "the saved song's audio configuration does not read"
python3 - "$blocks" "$work/nullsong.MSP" "$work/again.MSP" <<'PY' || fail "the song does not carry the Null device's audio objects"
import importlib.util, sys
spec = importlib.util.spec_from_file_location('blocks', sys.argv[1])
blocks = importlib.util.module_from_spec(spec)
spec.loader.exec_module(blocks)
first, second = (open(f, 'rb').read() for f in sys.argv[2:4])
for kind in range(11):
    a, b = blocks.read_block(first, kind), blocks.read_block(second, kind)
    assert a is not None and b is not None, ('every device kind has its block', kind)
    assert a['version'] == 3 and a['kind'] == kind, (kind, a['version'], a['kind'])
    assert a['bytes'] == b['bytes'], ('saved again the block changed', kind)
asio = blocks.read_block(first, 9)
# The Null driver's objects (two mono outputs and their stereo pair among
# them), each of the classes up to the device's capacities, flags from the
# device (stereo split, sends, inserts), the block marked populated.
assert asio['populated'] == 1, asio['populated']
assert asio['flags'] & 0x00400000, hex(asio['flags'])
counts = {}
for o in asio['objects']:
    counts[o['type']] = counts.get(o['type'], 0) + 1
    assert o['flags'] != 0, ('an object without its channel flags', o)
assert counts.get(64, 0) >= 2 and counts.get(68, 0) == 2 and counts.get(76, 0) == 1, counts
assert sum(asio['classes']) == len(asio['objects']) == asio['slots'], (asio['classes'], len(asio['objects']))
for c in range(16):
    assert sum(1 for o in asio['objects'] if o['type'] == 64 + c) == asio['classes'][c], c
others = [blocks.read_block(first, k) for k in range(11) if k != 9]
assert all(not b['objects'] for b in others), 'devices not open hold no objects'
print('asio objects', sorted(counts.items()))
PY
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/driver-request-*.png "$work"/audio-page-*.png "$KEEP_SHOTS"/
echo "ok ($mode)"
