#!/usr/bin/env bash
# The File menu of the audio editor under a virtual X display, bare or with
# openbox (second argument "openbox"), one road a run (third argument):
#   open       File > Open... opens a WAV while a project window is active,
#              and a hard-disk project file and a file it cannot read (the
#              message naming it) while none is;
#   save-as    Save Project as... keeps the name typed: "saved1.wav" for a
#              WAV's project, "mix.vip" for a virtual project, and the
#              windows take the new names;
#   new-vip    File > New Virtual Project (VIP)... by its menu key opens the
#              set-up dialog, whose OK opens the new virtual project;
#   truncated  a WAV cut short, opened with File > Wave..., gets one message
#              and nothing more;
#   untouched  a virtual project nobody changed (made by "-e" or for a file
#              on the command line that cannot be opened) closes without a
#              question;
#              a changed one asks, every button of the question drawn with
#              its text ("Don´t save" included).
# Every wait has a deadline. Exits 77 (skipped) when Xvfb, xdotool or sox is
# missing.
set -u
program="$1"
wm="${2:-none}"
road="${3:-open}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing
shot() { command -v import >/dev/null 2>&1 && import -window root "$work/$road-$1.png" 2>/dev/null; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }
editor=""
fail() {
  echo "FAIL ($wm, $road): $*"
  cat "$work/log.txt"
  shown_windows
  keep
  [[ -n "$editor" ]] && kill "$editor" 2>/dev/null
  exit 1
}

# Waits until the X server shows WINDOW as the program drew it (10 s at most).
ready() { pictured "$1" >/dev/null; }
# Waits up to 10 s until no shown window's title matches NAME.
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 10 s until FILE exists and its size stays put.
written() {
  local last=-1 size
  for _ in $(seq 100); do
    size=$(stat -c %s "$1" 2>/dev/null || echo -1)
    [[ "$size" -gt 0 && "$size" == "$last" ]] && return 0
    last=$size
    sleep 0.1
  done
  return 1
}
# Prints a shown message box of the program that is not FRAME (the frame
# without a project has the same title), waiting up to 10 s.
message_box() {
  local w
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --name "^Quarn Trelvo\$" 2>/dev/null); do
      [[ "$w" != "$1" ]] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
}
# Opens the File menu of FRAME and picks the entry of KEY.
file_menu() {
  xkey "$1" alt+f
  xkey "$1" "$2"
}
# Types PATH into the name field of the file dialog titled TITLE and takes it.
choose_file() {
  local dialog
  dialog=$(find_window "$1")
  [[ -n "$dialog" ]] || fail "no file dialog \"$1\""
  drawn "$dialog" "$road-dialog" >/dev/null || fail "the file dialog \"$1\" is not drawn"
  xkey "$dialog" ctrl+a
  xtype "$dialog" "$2"
  xkey "$dialog" Return
  gone "^$1\$" || fail "the file dialog \"$1\" stays open"
}
# The main frame of the running program, drawn: its title names the active
# project (a pattern), or is the program's alone with "".
main_frame() {
  local frame pattern="^Quarn Trelvo - $1"
  [[ -z "$1" ]] && pattern="^Quarn Trelvo\$"
  frame=$(find_window "$pattern")
  [[ -n "$frame" ]] || fail "no main window shows $1"
  ready "$frame" || fail "the main window is not drawn"
  echo "$frame"
}
# The settings of this run start without the start-with-recording option,
# so that "-e" leaves the program without a project window.
no_start_recording() {
  local ini="$HOST_CONFIG_HOME/VirtualStore$(cd "$(dirname "$program")" && pwd)/trelvo.ini"
  mkdir -p "$(dirname "$ini")"
  printf '[Factors]\r\nFlags=%d\r\n' $((0x2410AC03 & ~0x2000)) >"$ini"
}
start() {
  "$program" "$@" >>"$work/log.txt" 2>&1 &
  editor=$!
}
# Alt+F4 on FRAME and the program ends without a question.
quit() {
  xkey "$1" alt+F4
  ends "$editor" || fail "the program did not end on Alt+F4"
  editor=""
}

case "$road" in
open)
  sox -n -b 16 -r 44100 -c 1 "$work/other.wav" synth 0.5 sine 300 || exit 1
  printf 'not a sound file\n' >"$work/notes.txt"
  start "$work/in.wav"
  frame=$(main_frame "in.HDP")
  # A WAV while a project window is active.
  file_menu "$frame" o
  choose_file "^Load Project...$" "$work/other.wav"
  other=$(find_window "other.HDP")
  [[ -n "$other" ]] || fail "File > Open... of a WAV opened no window while a project window was active"
  shot wav-opened
  quit "$frame"
  # Without a project window: the hard-disk project file the first run left.
  [[ -f "$work/in.HDP" ]] || fail "the first run left no project file in.HDP"
  no_start_recording
  start -e
  frame=$(main_frame "")
  file_menu "$frame" o
  choose_file "^Load Project...$" "$work/in.HDP"
  [[ -n "$(find_window "in.HDP")" ]] || fail "File > Open... of a .HDP opened no window"
  shot hdp-opened
  # A file it cannot read: the message names it.
  file_menu "$frame" o
  choose_file "^Load Project...$" "$work/notes.txt"
  box=$(message_box "$frame")
  [[ -n "$box" ]] || fail "File > Open... of a text file showed no message"
  drawn "$box" "$road-refused" >/dev/null || fail "the message box is not drawn"
  grep -q "notes.txt" "$HOST_DISPLAY_DUMP/$box.txt" && grep -q "Wrong file format!" "$HOST_DISPLAY_DUMP/$box.txt" ||
    fail "the message does not name the file and the reason"
  shot refused
  xkey "$box" Return
  gone "^Quarn Trelvo\$" || fail "the message stays open"
  quit "$frame"
  echo "($wm) File > Open... opened a WAV, a .HDP, and refused a text file by name"
  ;;
save-as)
  start "$work/in.wav"
  frame=$(main_frame "in.HDP")
  xkey "$frame" shift+s
  choose_file "^Project save as...$" "$work/saved1.wav"
  written "$work/saved1.wav" || fail "no saved1.wav was written ($(ls "$work" | tr '\n' ' '))"
  [[ -e "$work/saved1.WAV" ]] && fail "saved1.WAV was written beside saved1.wav"
  [[ -n "$(find_window "saved1")" ]] || fail "no window took the new name"
  shot wav-saved
  cmp -s <(sox "$work/saved1.wav" -t raw -) <(sox "$work/reference.wav" -t raw -) ||
    fail "saved1.wav does not hold the samples of in.wav"
  # A virtual project under a name with a lower-case extension.
  xkey "$frame" e
  setup=$(find_window "^Setup for new Virtual Project")
  [[ -n "$setup" ]] || fail "E showed no set-up dialog"
  ready "$setup" || fail "the set-up dialog is not drawn"
  xkey "$setup" Return
  gone "^Setup for new Virtual Project" || fail "the set-up dialog stays open"
  vip=$(find_window "NEW.*VIP")
  [[ -n "$vip" ]] || fail "the set-up dialog opened no virtual project"
  xkey "$frame" shift+s
  choose_file "^Project save as...$" "$work/mix.vip"
  written "$work/mix.vip" || fail "no mix.vip was written ($(ls "$work" | tr '\n' ' '))"
  [[ -e "$work/mix.VIP" ]] && fail "mix.VIP was written beside mix.vip"
  [[ -n "$(find_window "mix.vip")" ]] || fail "the virtual project's window did not take the new name"
  shot vip-saved
  quit "$frame"
  echo "($wm) Save Project as... kept the names typed: saved1.wav and mix.vip"
  ;;
new-vip)
  no_start_recording
  start -e
  frame=$(main_frame "")
  file_menu "$frame" n
  setup=$(find_window "^Setup for new Virtual Project")
  [[ -n "$setup" ]] || fail "File > New Virtual Project (VIP)... showed no set-up dialog"
  # Its settings half is hidden until asked for: the picture, not every control.
  ready "$setup" || fail "the set-up dialog is not drawn"
  shot setup
  xkey "$setup" Return
  gone "^Setup for new Virtual Project" || fail "the set-up dialog stays open"
  vip=$(find_window "NEW.*VIP")
  [[ -n "$vip" ]] || fail "the set-up dialog opened no virtual project"
  shot opened
  quit "$frame"
  echo "($wm) File > New Virtual Project (VIP)... made a virtual project"
  ;;
truncated)
  # The header and the start of the format chunk only.
  head -c 30 "$work/in.wav" >"$work/cut.wav"
  start "$work/in.wav"
  frame=$(main_frame "in.HDP")
  file_menu "$frame" w
  choose_file "^Open Audio File...$" "$work/cut.wav"
  box=$(message_box "$frame")
  [[ -n "$box" ]] || fail "the WAV cut short got no message"
  drawn "$box" "$road-message" >/dev/null || fail "the message box is not drawn"
  grep -q "Failed to read format chunk!" "$HOST_DISPLAY_DUMP/$box.txt" || fail "the message does not give the reason"
  shot message
  xkey "$box" Return
  # The next command runs only after anything the open would still show: its
  # dialog comes up with nothing else on the screen.
  file_menu "$frame" w
  dialog=$(find_window "^Open Audio File...$")
  [[ -n "$dialog" ]] || fail "File > Wave... did not open again after the message"
  shown=$(for w in $(xdotool search --onlyvisible --name "^Quarn Trelvo$|Import Format|cut" 2>/dev/null); do
    xdotool getwindowname "$w"; done)
  [[ -z "$shown" ]] || fail "after the message the open went on: $shown"
  shot after
  xkey "$dialog" Escape
  gone "^Open Audio File...$" || fail "the open dialog stays open"
  quit "$frame"
  [[ "$(stat -c %s "$work/cut.wav")" == 30 ]] || fail "the file cut short was changed"
  echo "($wm) a WAV cut short: one message, nothing more"
  ;;
untouched)
  # The quick virtual project with its record window, closed unchanged: made
  # by "-e", and when the file named on the command line cannot be opened
  # (after the one message that names it).
  box=""
  box_naming() {
    local w
    for w in $(xdotool search --onlyvisible --name "^Quarn Trelvo\$" 2>/dev/null); do
      grep -q "$1" "$HOST_DISPLAY_DUMP/$w.txt" 2>/dev/null && { box=$w; return 0; }
    done
    return 1
  }
  # Starts the program with WAY and closes the record window that opens;
  # sets $frame to the main window showing the quick project.
  quick_project() {
    start "$1"
    if [[ "$1" != -e ]]; then
      wait_until 10 box_naming "missing\.wav" || fail "no message names the file that cannot be opened"
      shot missing
      xkey "$box" Return
    fi
    recorder=$(find_window "Record Parameter")
    [[ -n "$recorder" ]] || fail "$1 opened no record window"
    ready "$recorder" || fail "the record window is not drawn ($1)"
    xkey "$recorder" Escape
    gone "Record Parameter" || fail "the record window stays open ($1)"
    frame=$(main_frame "NEW.VIP")
  }
  for way in -e "$work/missing.wav"; do
    quick_project "$way"
    xkey "$frame" alt+F4
    wait_until 10 not kill -0 "$editor" 2>/dev/null
    if kill -0 "$editor" 2>/dev/null; then
      box=$(xdotool search --onlyvisible --name "^Quarn Trelvo$" 2>/dev/null | head -1)
      shot asked
      fail "a virtual project nobody changed was asked about after $way ($(cat "$HOST_DISPLAY_DUMP/$box.txt" 2>/dev/null | tr '\n' ' '))"
    fi
    ends "$editor" || fail "the program did not end cleanly ($way)"
    editor=""
  done
  # Changed by a WAV opened into it: the question, with every button's text.
  quick_project -e
  xkey "$frame" w
  choose_file "^Open Audio File...$" "$work/in.wav"
  [[ -n "$(find_window 'NEW\.VIP.*\*')" ]] || fail "the WAV put into the virtual project left it unchanged"
  xkey "$frame" alt+F4
  box=$(message_box "$frame")
  [[ -n "$box" ]] || fail "the changed virtual project closed without a question"
  drawn "$box" "$road-question" >/dev/null || fail "the question is not drawn"
  shot question
  # Each button holds its text, drawn: dark pixels inside its frame.
  python3 - "$HOST_DISPLAY_DUMP" "$box" <<'PY' || fail "the question's buttons are not all drawn with their texts"
import os, sys
folder, box = sys.argv[1], sys.argv[2]
lines = open(os.path.join(folder, box + ".txt"), encoding="latin-1").read().splitlines()
data = open(os.path.join(folder, box + ".ppm"), "rb").read().split(b"\n", 4)
w, h = (int(v) for v in data[2].split())
pixels = data[4]
buttons = {}
for line in lines:
    parts = line.split(" ", 8)
    if len(parts) >= 8 and parts[0] == "control" and parts[2] == "Button":
        buttons[parts[8] if len(parts) > 8 else ""] = [int(v) for v in parts[4:8]]
want = ["Save project", "Cancel", "Don\u00b4t save"]
if sorted(buttons) != sorted(want):
    sys.exit("FAIL: the buttons are %r, not %r" % (sorted(buttons), want))
for text, (l, t, r, b) in buttons.items():
    dark = 0
    for y in range(t + 4, b - 4):
        for x in range(l + 4, r - 4):
            i = 3 * (y * w + x)
            if sum(pixels[i:i + 3]) < 300:
                dark += 1
    if dark < 20:
        sys.exit("FAIL: the button %r shows no text (%d dark pixels)" % (text, dark))
    print("button %r: %d dark pixels" % (text, dark))
PY
  click_control "$box" 5 || fail "the question has no third button"
  ends "$editor" || fail "Don't save did not let the program end"
  editor=""
  echo "($wm) an untouched virtual project closed unasked; a changed one asked with every button drawn"
  ;;
*)
  echo "unknown road $road"
  exit 2
  ;;
esac
keep
