# The sequencer's "Audio Driver" page driven by X events, for the audio
# end-to-end scripts (sourced after the X session, with $program, $mode and
# $work set): the reboot alert answered and the page opened from Options >
# Preferences... (starting, quitting and the page's pictures come from the
# sequencer's session script).
shots=${shots:-kestrom-audio}
source "$(dirname "${BASH_SOURCE[0]}")/../../shell/tests/sequencer-session.sh"
# Preferences as after a first run that chose the Null ASIO driver; with
# "current", of the current version (so that the upgrade of old preferences
# leaves the calibration on).
null_driver_prefs() {
  python3 - "$kestrom_prefs" "${1:-}" <<'PY' || exit 1
import sys
d = bytearray(43670)
if sys.argv[2] == 'current':
    d[324] = 15
d[8672:8677] = b'Null\0'
d[8808:8812] = (0x200).to_bytes(4, 'big')
d[8812:8816] = (0x200).to_bytes(4, 'big')
d[8756] = 0x51
d[8768:8772] = bytes([0x50, 0, 50, 24])
open(sys.argv[1], 'wb').write(d)
PY
}
# An alert in front of the frame, answered with Enter.
reboot_alert() {
  local f w
  for f in "$HOST_DISPLAY_DUMP"/*.txt; do
    w=$(basename "$f" .txt)
    viewable "$w" && shows "$w" Static "Please reboot Quarn Kestrom 7 DEMO" && { echo "$w"; return 0; }
  done
  return 1
}
answer_alert() {
  local alert
  wait_until 10 reboot_alert >/dev/null || fail "$1 showed no reboot alert"
  alert=$(reboot_alert)
  xkey "$alert" Return
  wait_gone "$alert" || fail "the alert after $1 stayed"
}
# The preferences window shows its six tabs, the "Audio Driver" tab's
# bounds in $left and $right.
six_tabs_shown() { tabs_shown 6 "$1"; }
driver_selected() { tab_selected; }
# Three boxes a column under the section box: 4 on the left, 4 on the right.
driver_page_shown() {
  eight_boxes() { [[ $(boxes 2>/dev/null | wc -l) -ge 8 ]]; }
  wait_until 10 eight_boxes || fail "the Audio Driver page shows $(boxes | wc -l) check boxes, expected 8"
}
open_driver_page() {
  open_preferences_tab 6 "Audio Driver"
  driver_page_shown
}
# Checks "PC AV" and chooses the first driver of its popup ("DirectSound"),
# answering both reboot alerts; fails when the box was checked before.
choose_directsound() {
  local ys
  # bx, by (the PC AV box) and spacing (the row height) stay set for the
  # caller, which finds the page's other rows by them.
  read -r bx by filled <<<"$(boxes | sort -n -k2,2 -k1,1 | head -1)"
  [[ "$filled" == 0 ]] || fail "the PC AV box is checked on a first start"
  xdo "$frame" mousemove $((wx + bx + 4)) $((wy + by + 4)) click 1
  answer_alert "checking PC AV"
  # The driver row lies one row below the section box; the boxes of the
  # flags (rows 5..7) give the spacing.
  ys=($(boxes | awk -v x="$bx" '$1 < x + 3 && $1 > x - 3 {print $2}' | sort -n))
  ((${#ys[@]} >= 4)) || fail "the PC AV column shows ${#ys[@]} boxes"
  spacing=$(((ys[3] - ys[1]) / 2))
  xdo "$frame" mousemove $((wx + bx + 20)) $((wy + by + spacing + 4)) click 1
  wait_until 5 menu_shown || fail "the driver row opened no popup"
  xkey "$frame" Down Return
  answer_alert "choosing the driver"
}
# A first start that checks "PC AV" and chooses "DirectSound", then the
# sequencer started again with SONG, the output device's file of the first
# start removed: directsound_then_song SONG.
directsound_then_song() {
  start
  open_driver_page
  choose_directsound
  quit
  rm -f "$work/out.wav"
  start "$1"
}
