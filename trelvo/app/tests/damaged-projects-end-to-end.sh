#!/usr/bin/env bash
# Starts the audio editor headless on project files that cannot be opened,
# as a user does from the command line. A hard-disk project (written by the
# program itself when it opens a WAV made by sox) and a virtual project cut
# short at 10 % to 90 % of their length each get the program's message that
# names the file, and the file stays as it was. A virtual project whose
# file is nowhere asks once for it by name: the search that finds nothing
# (headless, the file dialog is cancelled) ends the open instead of asking
# again, and the program goes on idle.
# Exits 77 (skipped) when sox is missing.
set -u
program="$1"
command -v sox >/dev/null 2>&1 || { echo "skipped: sox is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvo-e2e.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
export HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp" HOST_DISPLAY=none HOST_AUDIO=null HOST_MIDI=loopback

# Runs the program on a file until the log holds a line matching $2 (or the
# program ends, or 15 s pass); the log is $work/log.txt. Leaves the program
# running in $editor.
editor=""
start() {
  : >"$work/log.txt"
  "$program" "$1" >"$work/log.txt" 2>&1 &
  editor=$!
  for _ in $(seq 150); do
    grep -q -- "$2" "$work/log.txt" && return 0
    kill -0 "$editor" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop() {
  kill "$editor" 2>/dev/null
  wait "$editor" 2>/dev/null
}
fail() {
  echo "FAIL: $*"
  cat "$work/log.txt"
  stop
  exit 1
}

# The hard-disk project the program writes beside a WAV it opens.
sox -n -r 44100 -c 2 -b 16 "$work/take.wav" synth 1 sine 440 || exit 1
"$program" "$work/take.wav" >"$work/log.txt" 2>&1 &
editor=$!
for _ in $(seq 150); do
  [[ -s "$work/take.HDP" ]] && break
  sleep 0.1
done
stop
[[ -s "$work/take.HDP" ]] || fail "opening the WAV wrote no project file"
cp "$work/take.HDP" "$work/whole.HDP"

# A virtual project of one track whose one file is nowhere, and a copy of it
# that names the hard-disk project above.
python3 - "$work/missing.VIP" "$work/found.VIP" "$work/gone" "take.HDP" "$work" <<'PY' || exit 1
import struct, sys
def chunk(i, data):
    return i + struct.pack('<I', len(data)) + data + (b'\0' if len(data) & 1 else b'')
def vip(folder, name):
    h = bytearray(80)
    struct.pack_into('<qiii', h, 0, 44100, 1, 9, 44100)
    struct.pack_into('<i', h, 72, 5)
    f = bytearray(520)
    f[0:len(folder)] = folder.encode()
    f[130:130 + len(name)] = name.encode()
    body = b'QUIB' + chunk(b'SVIP', bytes(h)) + chunk(b'LIST', b'phys' + chunk(b'file', bytes(f)))
    return chunk(b'RIFF', body)
open(sys.argv[1], 'wb').write(vip(sys.argv[3], 'lost.HDP'))
open(sys.argv[2], 'wb').write(vip(sys.argv[5], sys.argv[4]))
PY

for kind in HDP VIP; do
  if [[ $kind == HDP ]]; then whole="$work/whole.HDP"; file="$work/take.HDP"; else whole="$work/found.VIP"; file="$work/cut.VIP"; fi
  size=$(stat -c %s "$whole")
  for percent in 10 20 30 40 50 60 70 80 90; do
    head -c $((size * percent / 100)) "$whole" >"$file"
    cp "$file" "$work/before"
    start "$file" "is cut short and cannot be opened" || fail "$kind cut at $percent %: no message"
    grep -qF "$file" "$work/log.txt" || fail "$kind cut at $percent %: the message does not name the file"
    stop
    cmp -s "$file" "$work/before" || fail "$kind cut at $percent %: the file was changed"
  done
done
cp "$work/whole.HDP" "$work/take.HDP"

start "$work/missing.VIP" "Record Parameter" || fail "the virtual project with a missing file did not end its open"
questions=$(grep -c "A file of the VIP cannot be opened" "$work/log.txt")
[[ $questions -eq 1 ]] || fail "the missing file was asked for $questions times"
# The name as the user knows it: the stored folder shown with slashes.
grep -qF "$work/gone/lost.HDP" "$work/log.txt" || fail "the question does not name the missing file"
kill -0 "$editor" 2>/dev/null || fail "the program ended"
stop
echo "cut projects were refused by name and left as they were; the missing file was asked for once"
