#!/usr/bin/env bash
# A wave project on a nearly full drive made longer by a user under a virtual
# X display, bare or with openbox (second argument "openbox"): the WAV lies
# on a small file system of its own (a tmpfs in a private mount namespace);
# "Resample / Timestretching..." with the time factor 2.0 needs more than
# its free space, so the program warns with the drive's free bytes and the
# bytes needed. "Cancel" leaves the project as it was; the second time,
# "Other Directory" saves the project into a folder with room, and the
# stretch is done there.
# Exits 77 (skipped) when Xvfb, xdotool, sox, unshare (or openbox) is missing
# or a private mount namespace cannot be made.
set -u
if [[ -z "${SHORT_DISK_NAMESPACE:-}" ]]; then
  command -v unshare >/dev/null && unshare -rm true 2>/dev/null || { echo "skipped: no private mount namespace"; exit 77; }
  SHORT_DISK_NAMESPACE=1 exec unshare -rm "$0" "$@"
fi
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing
shot() { screenshot "$1"; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }

# One second of stereo, 176 KB, on a drive with about 200 KB left: doubling
# its length needs some 355 KB.
disk="$work/disk"
mkdir -p "$disk" "$work/roomy"
mount -t tmpfs -o size=1m tmpfs "$disk" || { echo "skipped: no tmpfs could be mounted"; exit 77; }
trap 'umount -l "$disk" 2>/dev/null; session_end' EXIT
sox -n -b 16 -r 44100 -c 2 "$disk/in.wav" synth 1 sine 440 sine 660 gain -8 || exit 1
cp "$disk/in.wav" "$work/reference.wav"
avail=$(($(stat -f -c '%a * %S' "$disk")))
head -c $((avail - 200 * 1024)) /dev/zero >"$disk/filler" || exit 1

"$program" "$disk/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
fail() { echo "FAIL ($wm): $*"; shown_windows; df "$disk"; ls -la "$disk" "$work/roomy"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
window=$(find_window "in.HDP")
[[ -n "$window" ]] || fail "no window shows the file"
frame=$(xdotool search --name "^Quarn Trelvo" 2>/dev/null | head -1)
[[ -n "$frame" ]] || fail "no main window"
window_origin "$frame" || fail "the main window has no place on the screen"
title_says() { xdotool getwindowname "$frame" 2>/dev/null | grep -q "$1"; }
title_says "L: 44.100" || fail "the title does not give the length of one second: $(xdotool getwindowname "$frame")"

# Effects, its third item, the Smooth stretch by 2.0, OK; the warning comes
# instead of the stretch.
stretch() {
  xdo "$frame" mousemove $((wx + 258)) $((wy + 9)) click 1 || fail "the Effects menu does not open"
  for _ in 1 2 3; do xkey "$frame" Down; done
  xkey "$frame" Return
  dialog=$(find_window "^Resampling / Time Stretching / Pitch Shifting - destructive$")
  [[ -n "$dialog" ]] || fail "the resampling dialog does not open"
  settle "$dialog"
  click_control "$dialog" 463 || fail "no Smooth radio"
  read -r fx fy < <(python3 "$xvfb_helpers/xsession.py" where "$dialog" "$HOST_DISPLAY_DUMP" 163) || fail "no time factor box"
  xdo "$dialog" mousemove --window "$dialog" "$fx" "$fy" click --repeat 3 1
  xkey "$dialog" ctrl+a BackSpace
  xtype "$dialog" 2.0
  xkey "$dialog" Tab
  wait_until 10 shows "$dialog" Edit '2.0' || fail "the time factor box does not hold 2.0"
  click_control "$dialog" 1 || fail "no OK button"
  wait_gone "$dialog" || fail "the dialog stays after OK"
  warning=$(find_window "^Quarn Trelvo$")
  [[ -n "$warning" ]] || fail "no warning about the free disk space"
  settle "$warning"
}
stretch
# The doubled samples (2 bytes x 2 x 88,202) and their overview, 1/128 more.
text="Warning! +The free disk space on drive '$disk' is\s*[0-9.]+ Bytes, but the project needs\s*355\.564 Bytes space on disk!"
shows "$warning" Static "$text" || fail "the warning does not name the drive's folder, its free bytes and the 355,564 needed"
shows "$warning" Button "Other &Directory" || fail "the warning has no Other Directory button"
shows "$warning" Button "Cancel" || fail "the warning has no Cancel button"
shot short-disk-warning
click_control "$warning" 2 || fail "no Cancel button"
wait_gone "$warning" || fail "Cancel did not close the warning"
settle "$window"
title_says "L: 44.100" || fail "after Cancel the length changed: $(xdotool getwindowname "$frame")"
cmp -s "$disk/in.wav" "$work/reference.wav" || fail "after Cancel the WAV changed"
echo "short of space: the warning names $disk; Cancel leaves the project as it was"

# Again, now "Other Directory": Save As into a folder with room, and the
# stretch goes on there.
stretch
click_control "$warning" 1 || fail "no Other Directory button"
wait_gone "$warning" || fail "Other Directory did not close the warning"
saveas=$(find_window "Save")
[[ -n "$saveas" ]] || fail "Other Directory showed no Save As dialog"
settle "$saveas"
shot save-as
xtype "$saveas" "$work/roomy/moved.wav"
xkey "$saveas" Return
wait_until 60 title_says "L: 88.200" || fail "the stretch did not go on after the project moved: $(xdotool getwindowname "$frame")"
shot stretched
# The program gives the saved WAV its upper-case extension.
moved="$work/roomy/moved.WAV"
[[ -s "$moved" ]] || fail "nothing was saved into the folder with room"
# File > Save Project writes the new length into the WAV's header.
holds_frames() { [[ "$(soxi -s "$moved" 2>/dev/null)" == "$1" ]]; }
bar_menu "$frame" 15 s || fail "the File menu does not open"
wait_until 20 holds_frames 88200 || fail "after Save Project the WAV in the folder with room holds $(soxi -s "$moved" 2>/dev/null) frames, not the stretched 88200"
cmp -s "$disk/in.wav" "$work/reference.wav" || fail "the WAV on the full drive changed"
keep
xkey "$window" alt+F4
ends "$editor" || true
echo "Other Directory: the project moved to $work/roomy and was stretched to two seconds there"
