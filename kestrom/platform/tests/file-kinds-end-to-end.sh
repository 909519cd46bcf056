#!/usr/bin/env bash
# Starts the sequencer headless on a song and a MIDI file name that stand
# for no file: a folder, a named pipe, a device (/dev/zero) or a file nobody
# may read. Each gets the program's message naming the file and its reason
# within seconds (a pipe is never waited on), the program goes on running,
# and nothing in the folder changes.
set -u
program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrom-e2e.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/files"
export HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp" HOST_DISPLAY=none HOST_AUDIO=null HOST_MIDI=loopback
files="$work/files"
source "$(dirname "$0")/../../../trelvo/app/tests/file-kinds.sh"
[[ ${#run_as[@]} -gt 0 ]] && chmod 755 "$work"

pid=""
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
fail() {
  echo "FAIL: $*"
  cat "$work/log.txt"
  stop
  exit 1
}
listing() {
  (cd "$files" && find . -printf '%p %y %m\n' | sort)
}

for kind in "${file_kinds[@]}"; do
  reason=$(kind_reason "$kind")
  for name in song.MSP tune.mid; do
    bad="$files/$name"
    make_kind "$kind" "$bad"
    own_work "$work/home" "$work/tmp" "$files"
    before=$(listing)
    : >"$work/log.txt"
    "${run_as[@]}" "$program" "$bad" >"$work/log.txt" 2>&1 &
    pid=$!
    seen=0
    for _ in $(seq 150); do
      if grep -qF "\"$bad\"" "$work/log.txt" && grep -qF "$reason" "$work/log.txt"; then seen=1; break; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [[ $seen -eq 1 ]] || fail "$name as a $kind: no message naming it with \"$reason\""
    kill -0 "$pid" 2>/dev/null || fail "$name as a $kind: the program ended"
    stop
    [[ "$(listing)" == "$before" ]] || fail "$name as a $kind: the folder changed"
    rm -rf "$bad"
  done
done
echo "every folder, pipe, device and unreadable file was refused by name, and nothing changed"
