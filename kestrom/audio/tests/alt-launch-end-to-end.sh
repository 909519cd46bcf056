#!/usr/bin/env bash
# Alt held while the sequencer starts, on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager: with the "Null"
# ASIO driver chosen, the launch asks "Launch the "ASIO" driver?" before it
# opens the driver. No skips it: Play streams nothing. Yes opens it: Play
# streams. Started without Alt, the driver opens without a question.
# Usage: alt-launch-end-to-end.sh KESTROM [bare|openbox]
# Exits 77 (skipped) when Xvfb or xdotool (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
source "$(dirname "$0")/driver-page.sh"
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt" HOST_DEBUG=1
# Preferences as after a first run that chose the Null ASIO driver.
null_driver_prefs

launch_question() {
  local f w
  for f in "$HOST_DISPLAY_DUMP"/*.txt; do
    [[ -f "$f" ]] || continue
    w=$(basename "$f" .txt)
    viewable "$w" && shows "$w" Static 'Launch the "ASIO"' && { echo "$w"; return 0; }
  done
  return 1
}
# The id of the button of WINDOW that reads TEXT.
button_id() { awk -v t="$2" '$1 == "control" && $3 == "Button" && $NF == t {print $2; exit}' "$HOST_DISPLAY_DUMP/$1.txt"; }
# Whether the server holds the left Alt key.
alt_held() {
  python3 - <<'PY'
import ctypes, sys
x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
code = x.XKeysymToKeycode(d, ctypes.c_ulong(0xFFE9))  # Alt_L
keys = (ctypes.c_char * 32)()
x.XQueryKeymap(d, keys)
sys.exit(0 if code and keys[code // 8][0] >> (code % 8) & 1 else 1)
PY
}
streamed() { [[ $(grep -c 'asio Null: streaming started' "$work/log.txt") -ge $1 ]]; }

# Starts the sequencer with Alt held; the question is answered with the
# button ANSWER once Alt is let go.
start_with_alt() {
  local answer="$1" question id holder
  # The server lets go of a key when the client that pressed it goes: one
  # xdotool holds Alt until it is ended (at most 60 s).
  xdotool keydown alt sleep 60 keyup alt &
  holder=$!
  wait_until 5 alt_held || fail "Alt could not be held"
  "$program" >>"$work/log.txt" 2>&1 &
  sequencer=$!
  wait_until 20 launch_question >/dev/null || { kill "$holder"; fail "Alt held at the start asked nothing"; }
  question=$(launch_question)
  kill "$holder"
  wait "$holder" 2>/dev/null
  xdotool keyup alt
  wait_until 5 not alt_held || fail "Alt was not let go"
  shows "$question" Static "driver\?" && shows "$question" Button Yes && shows "$question" Button No ||
    fail "the question does not read as the program asks it"
  drawn "$question" "alt-launch-$mode-question" || fail "the question is not drawn as the program drew it"
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/alt-launch-$mode-question.png" "$KEEP_SHOTS/" 2>/dev/null
  id=$(button_id "$question" "$answer")
  [[ -n "$id" ]] || fail "the question has no $answer button"
  click_control "$question" "$id" || fail "the $answer button could not be clicked"
  wait_gone "$question" || fail "$answer did not answer the question"
  frame=$(find_window "^Quarn Kestrom 7 DEMO$")
  [[ -n "$frame" ]] || fail "the sequencer shows no window after the question"
  focus_frame || fail "the frame did not get the keyboard"
}

# No: the driver stays closed, and Play streams nothing.
start_with_alt No
xkey "$frame" KP_0
wait_until 5 streamed 1 && fail "the driver answered No was opened and streamed"
xkey "$frame" Return
quit

# Yes: the driver opens and Play streams on it.
start_with_alt Yes
xkey "$frame" KP_0
wait_until 10 streamed 1 || fail "the driver answered Yes did not stream at Play"
xkey "$frame" Return
quit

# Without Alt: no question, and the driver streams.
start
launch_question >/dev/null && fail "a start without Alt asked before the launch"
xkey "$frame" KP_0
wait_until 10 streamed 2 || fail "a start without Alt did not stream at Play"
launch_question >/dev/null && fail "a start without Alt asked before the launch"
xkey "$frame" Return
quit
echo "ok ($mode)"
