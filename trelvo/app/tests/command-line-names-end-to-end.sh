#!/usr/bin/env bash
# Starts the audio editor headless on WAV files named as users name them on
# this system: quotes, brackets, a bar, letters beyond ASCII and a newline
# in the name, and a relative name through "..". Each opens: its project
# file appears beside it. A relative name whose full path is too long for
# the program is refused with a message that names it, and nothing is
# written for it anywhere (before, it was opened by its relative name from
# another folder). Exits 77 (skipped) when sox is missing.
set -u
program=$(realpath "$1")
command -v sox >/dev/null 2>&1 || { echo "skipped: sox is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvo-e2e.XXXXXX") || exit 1
long=$(printf 'W%.0s' $(seq 240))-$$
trap 'rm -rf "$work"; rm -f "/$long.H0" "/$long.HDP"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/sub"
export HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp" HOST_DISPLAY=none HOST_AUDIO=null HOST_MIDI=loopback
sox -n -r 44100 -c 1 -b 16 "$work/take.wav" synth 0.2 sine 440 || exit 1

fail() {
  echo "FAIL: $*"
  cat "$work/log.txt"
  exit 1
}
# Runs the program from a folder on a name until $3 holds (or 15 s pass).
run() {
  local folder="$1" given="$2" condition="$3"
  : >"$work/log.txt"
  (cd "$folder" && exec "$program" "$given") >"$work/log.txt" 2>&1 &
  local pid=$! ok=1
  for _ in $(seq 150); do
    if eval "$condition"; then ok=0; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return $ok
}

for name in "it's \"live\" [1]|x" "für Elise" $'two\nlines' "sub/../up"; do
  cp "$work/take.wav" "$work/$name.wav"
  run "$work" "$name.wav" '[[ -s "$work/$name.HDP" ]]' || fail "$name.wav did not open"
  grep -q "doesn't exist\|Cannot open" "$work/log.txt" && fail "$name.wav was reported missing"
done

cp "$work/take.wav" "$work/sub/$long.wav"
deep="$work/sub"
run "$deep" "$long.wav" 'grep -q "longer than 259 characters" "$work/log.txt"' || fail "the long name was not refused"
grep -qF "$long.wav" "$work/log.txt" || fail "the message does not name the file"
[[ -e "/$long.H0" || -e "/$long.HDP" || -e "$deep/$long.HDP" ]] && fail "files were written for the refused name"
echo "every name opened its file; the name too long was refused by name"
