# The end-to-end tests' X session, sourced by their scripts (through
# trelvo/app/tests/xvfb-display.sh as well).
#
# Skips the test (exit 77) when Xvfb, xdotool, sox or python3 is missing.
# Makes the test's own folder $work (under $TMPDIR, else /tmp; removed when
# the script ends) with a 1-s stereo WAV made by sox ($work/in.wav) and a
# copy of it ($work/reference.wav); starts Xvfb on a display it picks itself
# (so that tests running at the same time never share one), ends it when the
# script ends, and sets $display (":N"); exports the programs' environment
# (that display, the file audio devices on the fast clock, the MIDI
# loopback, a configuration and temporary folder in $work, which also takes
# what the program writes beside itself). Exits 77 when the server does not
# start.
#
# The program under test runs from a folder of its own: when $program names
# it before this is sourced, it is replaced by a link to it (a copy where no
# link can be made) in $work/program, so that nothing that lies beside the
# program in the build tree (settings of an earlier run, an autoload song)
# reaches the test. `private_program PATH` does the same for another one.
#
# Waiting: every step waits for what it needs, with a deadline, never for a
# fixed time. `settle WINDOW` waits until the program that shows WINDOW has
# handled the input it was sent and what it drew is on the server; `xdo`,
# `xkey` and `xtype` send their input and settle. `wait_until SECONDS
# COMMAND...` waits for any condition; `wait_file`, `wait_gone` and
# `wait_log` for the common ones; `find_window` for a window to show.
for tool in Xvfb xdotool sox python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
xvfb_helpers="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The scripts' python finds the helpers of this folder (midi_song.py).
export PYTHONPATH="$xvfb_helpers${PYTHONPATH:+:$PYTHONPATH}"
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvo-e2e.XXXXXX") || exit 1
xvfb=""
openbox_pid=""
# What the script ends when it ends: the window manager, the server, the folder.
session_end() {
  [[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null
  [[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$work"
}
trap session_end EXIT
mkdir -p "$work/home" "$work/tmp" "$work/program"
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 sine 440 sine 660 gain -3 || exit 1
cp "$work/in.wav" "$work/reference.wav"

# Microseconds of the wall clock.
now_us() { echo "${EPOCHREALTIME//[.,]/}"; }
# Waits until COMMAND... succeeds, SECONDS at most (fractions allowed);
# status 0 once it did, 1 when the time ran out.
wait_until() {
  local deadline
  deadline=$(($(now_us) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }')))
  shift
  while :; do
    "$@" && return 0
    (($(now_us) >= deadline)) && return 1
    sleep 0.05
  done
}
# Whether COMMAND... fails (for wait_until).
not() { ! "$@"; }

# ImageMagick's import can hang when the window it reads goes away during
# the read (a start-up picture closing): every screenshot gives up after
# 10 s instead, and the test's own deadline decides.
if command -v import >/dev/null 2>&1; then
  import() { timeout 10 import "$@"; }
fi

# PATH of the program as it runs in this test: a link in $work/program (a
# copy when the build tree lies on another file system).
private_program() {
  local from="$1" to
  to="$work/program/$(basename "$1")"
  [[ -e "$to" ]] || ln "$from" "$to" 2>/dev/null || cp "$from" "$to" || return 1
  echo "$to"
}
if [[ -n "${program:-}" && -f "$program" && -x "$program" ]]; then
  program=$(private_program "$program") || exit 1
fi

# The server repeats no key: a key that closes its window leaves xdotool's
# release undelivered for a moment, and a repeat then would reach the window
# that opened next (a dialog's default button).
# XVFB_DISPLAY names the number to use instead (for a run by hand that
# must keep to numbers of its own).
if [[ -n "${XVFB_DISPLAY:-}" ]]; then
  Xvfb ":$XVFB_DISPLAY" -screen 0 1024x768x24 -r -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  wait_until 5 test -e "/tmp/.X11-unix/X$XVFB_DISPLAY"
  kill -0 "$xvfb" 2>/dev/null && echo "$XVFB_DISPLAY" >"$work/display"
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -r -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
fi
display=""
# The number is whole once its line ends.
display_line() { [[ $(wc -l <"$work/display" 2>/dev/null || echo 0) -ge 1 ]]; }
wait_until 10 display_line && display=$(tr -dc '0-9' <"$work/display")
[[ -n "$display" ]] || { echo "skipped: Xvfb did not start"; exit 77; }
display=":$display"
# The server answers before anything is started on it (a client refused on
# a loaded machine would leave the program without its windows).
wait_until 5 env DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1
export DISPLAY="$display" HOST_DISPLAY=x11 HOST_AUDIO=file HOST_AUDIO_CLOCK=fast
export HOST_MIDI=loopback HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp" HOST_VIRTUAL_STORE=always
# The sequencer starts as after its first run: its preferences name the PC
# AV driver kind as chosen and launch none, so it does not ask for an audio
# driver before its windows are used (the test of that request removes the
# file first).
kestrom_prefs="$work/home/Windows/Quarn Kestrom 7 DEMO.PRF"
mkdir -p -m 700 "$work/home" && mkdir -p -m 700 "$work/home/Windows" &&
  python3 -c 'import sys; d = bytearray(43670); d[8808:8812] = (2).to_bytes(4, "big"); open(sys.argv[1], "wb").write(d)' \
    "$kestrom_prefs" || exit 1

# Sets $python to a python that has mido (the one on the path may be another
# installation), or skips the test.
need_mido_python() {
  python=""
  for p in python3 /usr/bin/python3; do
    if "$p" -c 'import mido' >/dev/null 2>&1; then python="$p"; break; fi
  done
  [[ -n "$python" ]] || { echo "skipped: mido is not installed"; exit 77; }
}

# Waits until the program that shows WINDOW has handled the input the server
# sent it so far and what it drew in answer is on the server: settle WINDOW
# [SECONDS] (10). Status 0 then, and when the window is gone (the input
# closed it); 1 when the time ran out.
settle() {
  local status
  python3 "$xvfb_helpers/xsession.py" settle "$1" "${2:-10}"
  status=$?
  ((status == 0 || status == 3))
}

# xdotool ARGS... again while a busy server refuses the connection.
xdotool_retry() {
  local error
  for _ in $(seq 20); do
    error=$(xdotool "$@" 2>&1 >/dev/null) && return 0
    [[ "$error" == *"open display"* ]] || { echo "$error" >&2; return 1; }
    sleep 0.1
  done
  return 1
}

# Sends input with xdotool and waits until the program that shows WINDOW has
# handled it: xdo WINDOW XDOTOOL-ARGS...
xdo() {
  local window="$1"
  shift
  xdotool_retry "$@" || return 1
  settle "$window"
}

# Sends keys to a window and waits until they are handled: xkey WINDOW KEY...
xkey() {
  local window="$1" status=1
  shift
  xdotool_retry key --window "$window" "$@" && status=0
  # xdotool presses through the server while the window has the keyboard
  # and releases to the window itself once it has lost it (to a window the
  # key opened), which leaves the key down in the server, repeating. What
  # the server still holds is let go; keys already up stay as they are.
  xdotool keyup "$@" >/dev/null 2>&1
  settle "$window" || status=1
  return $status
}

# Types text into a window and waits until it is handled: xtype WINDOW TEXT.
xtype() {
  xdotool_retry type --delay 20 --window "$1" "$2" || return 1
  settle "$1"
}

# Whether the window is mapped and viewable now.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
# Whether the window has no frame of its own (the splash asks for none).
frameless() { xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | grep -q '= 0x2, 0x0'; }

# Prints the id of a window whose name matches NAME, waiting up to 10 s;
# prints nothing when none shows. A window that is shown and still shown
# once the program has handled what came before is preferred: a start-up
# splash carries the program's title too and is gone again at once. On a
# loaded machine the splash may stay for many seconds, so a window without
# a frame is taken only when no framed one came in the 10 s; without a
# shown window, the first match.
find_window() {
  local name="$1" w start frameless_shown=""
  start=$(now_us)
  while (($(now_us) - start < 10000000)); do
    for w in $(xdotool search --name "$name" 2>/dev/null); do
      viewable "$w" || continue
      if frameless "$w"; then
        [[ -z "$frameless_shown" ]] && frameless_shown="$w"
        continue
      fi
      settle "$w" 5 && viewable "$w" && { echo "$w"; return; }
    done
    sleep 0.1
  done
  for w in $frameless_shown $(xdotool search --name "$name" 2>/dev/null); do
    viewable "$w" && { echo "$w"; return; }
  done
  xdotool search --name "$name" 2>/dev/null | head -1
}

# Whether WINDOW has the keyboard (the X input focus) now.
focused() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$(($1))" ]]; }
# Waits until WINDOW has the keyboard and its program has taken that in: a
# click gives it only once the window manager has passed the focus on.
# wait_focus WINDOW [SECONDS] (10).
wait_focus() { wait_until "${2:-10}" focused "$1" && settle "$1"; }
# Waits until the window is no longer shown: wait_gone WINDOW [SECONDS] (10).
wait_gone() { wait_until "${2:-10}" not viewable "$1"; }
# Waits until FILE exists and is not empty: wait_file FILE [SECONDS] (10).
wait_file() { wait_until "${2:-10}" test -s "$1"; }
# Waits until the file audio device has written what it played into FILE:
# the WAV appears whole when the device closes after the playback (wait_played
# FILE [SECONDS], 60).
wait_played() { wait_until "${2:-60}" test -s "$1"; }
# Waits until FILE holds a line matching the extended regular expression
# PATTERN: wait_log FILE PATTERN [SECONDS] (10).
wait_log() { wait_until "${3:-10}" grep -qE -- "$2" "$1"; }

# Runs COMMAND... and waits until FILE has been written anew (its time
# changed; 10 s at most): written_after FILE COMMAND...
written_after() {
  local file="$1" before
  shift
  before=$(stat -c %.9Y "$file" 2>/dev/null || echo 0)
  "$@"
  wait_until 10 time_differs "$file" "$before"
}
time_differs() { [[ "$(stat -c %.9Y "$1" 2>/dev/null || echo 0)" != "$2" ]]; }

# Where WINDOW's client area lies on the screen: sets $wx and $wy.
window_origin() {
  wx=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {print $4}')
  wy=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left Y/ {print $4}')
  [[ -n "$wx" && -n "$wy" ]]
}
# Opens a menu of WINDOW's menu bar with a click X pixels from the client
# area's left edge and picks an item by its KEY, each once the program has
# handled the step before: bar_menu WINDOW X KEY.
bar_menu() {
  window_origin "$1" || return 1
  xdo "$1" mousemove $((wx + $2)) $((wy + 9)) click 1 && xdo "$1" key "$3"
}

# A popup menu is shown (a nameless visible window of the popup-menu type).
menu_shown() {
  local w
  for w in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && return 0
  done
  return 1
}

# Starts openbox on the display and waits until it manages windows: it has
# set the desktop's window-manager property and frames a window mapped now
# (a window mapped before that may stay unmapped). Exits 77 when it or xprop
# is missing.
wm_named() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
# The manager has named itself, or has ended.
wm_up() { wm_named || ! kill -0 "$openbox_pid" 2>/dev/null; }
start_openbox() {
  local tool attempt
  for tool in openbox xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
  # A busy server refuses a connection now and then: a window manager that
  # could not open the display is started again, five times at most.
  for attempt in 1 2 3 4 5; do
    openbox --sm-disable >"$work/openbox.txt" 2>&1 &
    openbox_pid=$!
    if wait_until 10 wm_up && wm_named &&
      python3 "$xvfb_helpers/xsession.py" wm-ready; then
      return 0
    fi
    kill "$openbox_pid" 2>/dev/null
    wait "$openbox_pid" 2>/dev/null
    openbox_pid=""
  done
  echo "FAIL: openbox did not start"; cat "$work/openbox.txt"; exit 1
}

# Waits until the window manager (if one runs) has handled what it was
# told so far: it frames a probe window mapped now. Nothing without one.
wm_settle() {
  [[ -n "$openbox_pid" ]] || return 0
  python3 "$xvfb_helpers/xsession.py" wm-ready
}

# From here on the programs write what they present of each window into
# $work/shown (see host/user/DisplayHook.h), for the helpers below.
watch_drawing() {
  export HOST_DISPLAY_DUMP="$work/shown"
  mkdir -p "$HOST_DISPLAY_DUMP"
}

# A screenshot of the whole screen into $work/NAME.png (or NAME.ppm, 8 bits
# a sample, when NAME ends so) when ImageMagick's import is there; status 1
# when it could not be taken.
screenshot() {
  local file="$work/$1"
  [[ "$1" == *.* ]] || file="$file.png"
  command -v import >/dev/null 2>&1 || return 1
  import -window root -depth 8 "$file" 2>/dev/null
}

# Checks that the X server shows WINDOW as the program drew it and that
# every control in it is drawn (xsession.py check); takes a screenshot of
# the screen into $work/NAME.png when ImageMagick's import is there.
drawn() {
  local window="$1" name="$2"
  screenshot "$name"
  python3 "$xvfb_helpers/xsession.py" check "$window" "$HOST_DISPLAY_DUMP"
}
# The same for a window the program draws itself, without controls.
pictured() { python3 "$xvfb_helpers/xsession.py" picture "$1" "$HOST_DISPLAY_DUMP"; }

# How often the program has presented WINDOW so far (its dump's number;
# 0 before the first), and a wait until it has presented it N times more
# (what it draws by itself: a view scrolling while the mouse is held).
presented() { sed -n '2s/^# seq //p' "$HOST_DISPLAY_DUMP/$1.ppm" 2>/dev/null | grep . || echo 0; }
presented_beyond() { (( $(presented "$1") >= $2 )); }
wait_presented() { local from; from=$(presented "$1"); wait_until "${3:-10}" presented_beyond "$1" $((from + $2)); }

# Whether WINDOW shows a control of class CLASS with the text TEXT (a
# regular expression; "" for any text), by what the program drew last.
shows() {
  grep -qE "^control -?[0-9]+ $2 [0-9a-f]+ (-?[0-9]+ ){4}${3:-.*}\$" "$HOST_DISPLAY_DUMP/$1.txt" 2>/dev/null
}

# Prints what the programs drew last of each window (for a failure).
shown_windows() {
  local f
  for f in "$HOST_DISPLAY_DUMP"/*.txt; do
    [[ -f "$f" ]] && { echo "-- window $(basename "$f" .txt): $(xdotool getwindowname "$(basename "$f" .txt)" 2>/dev/null)"; cat "$f"; }
  done
}

# Prints a shown window with the same title as WINDOW that is not WINDOW (a
# question the program asks, titled like its frame), waiting up to 5 s;
# prints nothing when none shows.
other_shown() {
  local w
  for w in $(xdotool search --name "^$2\$" 2>/dev/null); do
    [[ "$w" != "$1" ]] && viewable "$w" && { echo "$w"; return 0; }
  done
  return 1
}
second_window() {
  local frame="$1" name
  name=$(xdotool getwindowname "$frame" 2>/dev/null) || return 0
  wait_until 5 other_shown "$frame" "$name" >/dev/null && other_shown "$frame" "$name"
  return 0
}

# Clicks the middle of the control with id ID of WINDOW and waits until the
# click is handled.
click_control() {
  local xy
  xy=$(python3 "$xvfb_helpers/xsession.py" where "$1" "$HOST_DISPLAY_DUMP" "$2") || return 1
  # shellcheck disable=SC2086
  xdo "$1" mousemove --window "$1" $xy click 1
}

# Waits up to 10 s for the program with process id PID to end and checks
# that it ended with status 0 (showing $work/log.txt when not).
ends() {
  local editor="$1"
  wait_until 10 not kill -0 "$editor" 2>/dev/null
  if kill -0 "$editor" 2>/dev/null; then echo "FAIL: the program did not end"; kill "$editor"; return 1; fi
  wait "$editor"
  local status=$?
  [[ $status -eq 0 ]] || { echo "FAIL: exit status $status"; cat "$work/log.txt"; return 1; }
}
