#!/usr/bin/env bash
# Starts the audio editor headless on a named pipe given on its command
# line: the open must not wait for a writer. The program shows its own
# message that the name is a pipe, not a file, within seconds and goes on
# running.
set -u
program="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvo-e2e.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
mkfifo "$work/song.wav" || exit 1
HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp" HOST_DISPLAY=none HOST_AUDIO=null HOST_MIDI=loopback \
  "$program" "$work/song.wav" >"$work/log.txt" 2>&1 &
editor=$!
shown=0
for _ in $(seq 150); do
  grep -q "This is a pipe or a device, not a file." "$work/log.txt" && { shown=1; break; }
  kill -0 "$editor" 2>/dev/null || break
  sleep 0.1
done
running=0
kill -0 "$editor" 2>/dev/null && running=1
kill "$editor" 2>/dev/null
wait "$editor" 2>/dev/null
[[ $shown -eq 1 ]] || { echo "FAIL: no message about the pipe"; cat "$work/log.txt"; exit 1; }
[[ $running -eq 1 ]] || { echo "FAIL: the program did not go on after the message"; cat "$work/log.txt"; exit 1; }
grep -q "song.wav" "$work/log.txt" || { echo "FAIL: the message does not name the file"; cat "$work/log.txt"; exit 1; }
echo "the pipe was refused with the program's message"
