#!/usr/bin/env bash
# Starts the audio editor headless on names that stand for no file: a WAV,
# the audio file of a hard-disk project and the file of a virtual project
# that is a folder, a named pipe, a device (/dev/zero) or a file nobody may
# read. Each gets the program's message naming that file and its reason
# within seconds (a pipe is never waited on), the program goes on running,
# and nothing in the folder changes.
# Exits 77 (skipped) when sox is missing.
set -u
program=$(realpath "$1")
command -v sox >/dev/null 2>&1 || { echo "skipped: sox is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvo-e2e.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/files"
export HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp" HOST_DISPLAY=none HOST_AUDIO=null HOST_MIDI=loopback
files="$work/files"
source "$(dirname "$0")/file-kinds.sh"
[[ ${#run_as[@]} -gt 0 ]] && chmod 755 "$work"

editor=""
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
# Runs the program on $1 until its log holds $2 (or it ends, or 15 s pass).
start() {
  : >"$work/log.txt"
  own_work "$work/home" "$work/tmp" "$files"
  "${run_as[@]}" "$program" "$1" >"$work/log.txt" 2>&1 &
  editor=$!
  for _ in $(seq 150); do
    grep -qF -- "$2" "$work/log.txt" && return 0
    kill -0 "$editor" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# What the folder holds: names, kinds and the files' bytes.
listing() {
  (cd "$files" && find . -printf '%p %y %m\n' | sort && find . -type f -readable -exec md5sum {} + 2>/dev/null | sort)
}

# The hard-disk project that the program writes beside a WAV it opens, and
# a virtual project whose one file is that project.
sox -n -r 44100 -c 1 -b 16 "$files/take.wav" synth 0.5 sine 440 || exit 1
start "$files/take.wav" "never shown"
for _ in $(seq 150); do
  [[ -s "$files/take.HDP" ]] && break
  sleep 0.1
done
stop
[[ -s "$files/take.HDP" ]] || fail "opening the WAV wrote no project file"
python3 - "$files/song.VIP" "$files" "member.HDP" <<'PY' || exit 1
import struct, sys
def chunk(i, data):
    return i + struct.pack('<I', len(data)) + data + (b'\0' if len(data) & 1 else b'')
h = bytearray(80)
struct.pack_into('<qiii', h, 0, 44100, 1, 9, 44100)
struct.pack_into('<i', h, 72, 5)
f = bytearray(520)
f[0:len(sys.argv[2])] = sys.argv[2].encode()
f[130:130 + len(sys.argv[3])] = sys.argv[3].encode()
body = b'QUIB' + chunk(b'SVIP', bytes(h)) + chunk(b'LIST', b'phys' + chunk(b'file', bytes(f)))
open(sys.argv[1], 'wb').write(chunk(b'RIFF', body))
PY
mv "$files/take.wav" "$files/kept.wav"

# name opened | name under which the kind stands
cases=(
  "$files/x.wav|$files/x.wav"
  "$files/take.HDP|$files/take.wav"
  "$files/song.VIP|$files/member.HDP"
)
for kind in "${file_kinds[@]}"; do
  for entry in "${cases[@]}"; do
    opened="${entry%|*}"
    bad="${entry#*|}"
    make_kind "$kind" "$bad"
    before=$(listing)
    start "$opened" "$(kind_reason "$kind")" || fail "$opened with a $kind as $(basename "$bad"): no message with its reason"
    grep -qF -- "$bad" "$work/log.txt" || fail "$opened with a $kind: the message does not name $bad"
    grep -q "is damaged" "$work/log.txt" && fail "$opened with a $kind: called damaged"
    kill -0 "$editor" 2>/dev/null || fail "$opened with a $kind: the program ended"
    stop
    [[ "$(listing)" == "$before" ]] || fail "$opened with a $kind: the folder changed: $(diff <(echo "$before") <(listing))"
    chmod -R u+rwX "$bad" 2>/dev/null
    rm -rf "$bad"
  done
done
echo "every folder, pipe, device and unreadable file was refused by name, and nothing changed"
