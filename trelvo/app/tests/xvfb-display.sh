# Sourced by the end-to-end tests: skips (exit 77) when Xvfb, xdotool, sox
# or python3 is missing; makes the test's own folder $work (under $TMPDIR,
# else /tmp; removed when the script ends) with a 1-s stereo WAV made by sox
# ($work/in.wav) and a copy of it ($work/reference.wav); starts Xvfb on a
# display it picks itself (so that tests running at the same time never
# share one), kills it when the script ends, and sets $display (":N");
# exports the program's environment (that display, the file audio devices
# on the fast clock, the MIDI loopback, a configuration and temporary
# folder in $work, which also takes what the program writes beside
# itself); gives the helpers below for finding windows, sending keys and
# text, starting a window manager and waiting for the program. Exits 77 when
# the server does not start.
for tool in Xvfb xdotool sox python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvo-e2e.XXXXXX") || exit 1
xvfb=""
trap '[[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 sine 440 sine 660 gain -3 || exit 1
cp "$work/in.wav" "$work/reference.wav"

# XVFB_DISPLAY names the number to use instead (for a run by hand that
# must keep to numbers of its own).
if [[ -n "${XVFB_DISPLAY:-}" ]]; then
  Xvfb ":$XVFB_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X$XVFB_DISPLAY" ]] && break; sleep 0.1; done
  kill -0 "$xvfb" 2>/dev/null && echo "$XVFB_DISPLAY" >"$work/display"
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
fi
display=""
for _ in $(seq 100); do
  # The number is whole once its line ends.
  if [[ $(wc -l <"$work/display" 2>/dev/null || echo 0) -ge 1 ]]; then
    display=$(tr -dc '0-9' <"$work/display")
    break
  fi
  sleep 0.1
done
[[ -n "$display" ]] || { echo "skipped: Xvfb did not start"; exit 77; }
display=":$display"
# The server answers before anything is started on it (a client refused on
# a loaded machine would leave the program without its windows).
for _ in $(seq 50); do
  DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
export DISPLAY="$display" HOST_DISPLAY=x11 HOST_AUDIO=file HOST_AUDIO_CLOCK=fast
export HOST_MIDI=loopback HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp" HOST_VIRTUAL_STORE=always

# Sends keys to a window: xkey WINDOW KEY... A busy server refuses a
# connection now and then; xdotool is run again when it could not connect.
# Sets $python to a python that has mido (the one on the path may be another
# installation), or skips the test.
need_mido_python() {
  python=""
  for p in python3 /usr/bin/python3; do
    if "$p" -c 'import mido' >/dev/null 2>&1; then python="$p"; break; fi
  done
  [[ -n "$python" ]] || { echo "skipped: mido is not installed"; exit 77; }
}

xkey() {
  local window="$1" error status=1
  shift
  for _ in $(seq 20); do
    error=$(xdotool key --window "$window" "$@" 2>&1 >/dev/null) && { status=0; break; }
    [[ "$error" == *"open display"* ]] || { echo "$error" >&2; break; }
    sleep 0.1
  done
  # xdotool presses through the server while the window has the keyboard
  # and releases to the window itself once it has lost it (to a window the
  # key opened), which leaves the key down in the server, repeating. What
  # the server still holds is let go; keys already up stay as they are.
  xdotool keyup "$@" >/dev/null 2>&1
  return $status
}

# Prints the id of a window whose name matches NAME, waiting up to 10 s;
# prints nothing when none shows. A window that is shown and still shown a
# moment later is preferred: a start-up splash carries the program's title
# too and is gone again at once. On a loaded machine the splash may stay
# for seconds, so a window without a frame (the splash asks for none) is
# taken only after 5 s of looking. Without such a window, the first match.
find_window() {
  local name="$1" w first="" i
  for i in $(seq 100); do
    for w in $(xdotool search --name "$name" 2>/dev/null); do
      [[ -z "$first" ]] && first="$w"
      if xwininfo -id "$w" 2>/dev/null | grep -q IsViewable; then
        ((i < 50)) && xprop -id "$w" _MOTIF_WM_HINTS 2>/dev/null | grep -q '= 0x2, 0x0' && continue
        sleep 0.3
        if xwininfo -id "$w" 2>/dev/null | grep -q IsViewable; then
          echo "$w"
          return
        fi
      fi
    done
    sleep 0.1
  done
  xdotool search --name "$name" 2>/dev/null | head -1
}

# Types text into a window: xtype WINDOW TEXT (tried again like xkey).
xtype() {
  local window="$1" error
  for _ in $(seq 20); do
    error=$(xdotool type --delay 20 --window "$window" "$2" 2>&1 >/dev/null) && return 0
    [[ "$error" == *"open display"* ]] || { echo "$error" >&2; return 1; }
    sleep 0.1
  done
  return 1
}

# Starts openbox on the display and waits until it manages windows: it has
# set the desktop's window-manager property and frames a window mapped now
# (a window mapped before that may stay unmapped). Exits 77 when it or xprop
# is missing.
start_openbox() {
  local tool
  for tool in openbox xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
  openbox_pid=""
  trap '[[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null; [[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$work"' EXIT
  # A busy server refuses a connection now and then: a window manager that
  # could not open the display is started again, five times at most.
  local attempt
  for attempt in 1 2 3 4 5; do
    openbox --sm-disable >"$work/openbox.txt" 2>&1 &
    openbox_pid=$!
    for _ in $(seq 100); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        python3 "$(dirname "${BASH_SOURCE[0]}")/wm-ready.py" && return 0
        break
      fi
      kill -0 "$openbox_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$openbox_pid" 2>/dev/null
    wait "$openbox_pid" 2>/dev/null
    openbox_pid=""
    sleep 0.2
  done
  echo "FAIL: openbox did not start"; cat "$work/openbox.txt"; exit 1
}

# From here on the programs write what they present of each window into
# $work/shown (see host/user/DisplayHook.h), for the helpers below.
watch_drawing() {
  export HOST_DISPLAY_DUMP="$work/shown"
  mkdir -p "$HOST_DISPLAY_DUMP"
}
xvfb_helpers="$(dirname "${BASH_SOURCE[0]}")"

# Checks that the X server shows WINDOW as the program drew it and that
# every control in it is drawn (dialog-image.py check); takes a screenshot
# of the screen into $work/NAME.png when ImageMagick's import is there.
drawn() {
  local window="$1" name="$2"
  command -v import >/dev/null 2>&1 && import -window root "$work/$name.png" 2>/dev/null
  python3 "$xvfb_helpers/dialog-image.py" check "$window" "$HOST_DISPLAY_DUMP"
}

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
second_window() {
  local frame="$1" name w
  name=$(xdotool getwindowname "$frame" 2>/dev/null) || return 0
  for _ in $(seq 50); do
    for w in $(xdotool search --name "^${name}\$" 2>/dev/null); do
      [[ "$w" != "$frame" ]] && xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
}

# Clicks the middle of the control with id ID of WINDOW.
click_control() {
  local xy
  xy=$(python3 "$xvfb_helpers/dialog-image.py" where "$1" "$HOST_DISPLAY_DUMP" "$2") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove --window "$1" $xy click 1
}

# Waits up to 10 s for the program with process id PID to end and checks
# that it ended with status 0 (showing $work/log.txt when not).
ends() {
  local editor="$1"
  for _ in $(seq 100); do kill -0 "$editor" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$editor" 2>/dev/null; then echo "FAIL: the program did not end"; kill "$editor"; return 1; fi
  wait "$editor"
  local status=$?
  [[ $status -eq 0 ]] || { echo "FAIL: exit status $status"; cat "$work/log.txt"; return 1; }
}
