#!/usr/bin/env bash
# Starts the sequencer headless on files named as users name them on this
# system: quotes, brackets and a bar in the name, letters beyond ASCII, a
# full path longer than a short command line, and a relative name through
# "..". Each file is a MIDI file with a damaged header, so that the file's
# own message (which names it) shows that the very file was read; none may
# be reported as missing or of an unknown type.
set -u
program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrom-e2e.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/sub"
export HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp" HOST_DISPLAY=none HOST_AUDIO=null HOST_MIDI=loopback

deep="$work/$(printf 'folder%.0s' $(seq 16))"
mkdir -p "$deep"
# A MIDI file whose division is 0: refused with a message naming the file.
damaged() {
  printf 'MThd\0\0\0\6\0\0\0\1\0\0MTrk\0\0\0\4\0\377\57\0' >"$1"
}

fail() {
  echo "FAIL: $*"
  cat "$work/log.txt"
  exit 1
}

# name given on the command line | folder it is started in | the name the message shows
cases=(
  "it's \"live\" [1]|x.mid|$work|it's \"live\" _1__x.mid"
  "für Elise.mid|$work|für Elise.mid"
  "$deep/$(printf 'n%.0s' $(seq 60)).mid|$work|$(printf 'n%.0s' $(seq 60)).mid"
  "../up.mid|$work/sub|up.mid"
)
for entry in "${cases[@]}"; do
  # Headless, the message's text is printed in the program's code page.
  shown=$(printf '%s' "${entry##*|}" | iconv -f UTF-8 -t CP1252)
  rest="${entry%|*}"
  folder="${rest##*|}"
  name="${rest%|*}"
  (cd "$folder" && damaged "$name") || fail "cannot write $name"
  : >"$work/log.txt"
  (cd "$folder" && exec "$program" "$name") >"$work/log.txt" 2>&1 &
  pid=$!
  seen=0
  for _ in $(seq 200); do
    if grep -aqF "\"$shown\"" "$work/log.txt"; then seen=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -q "cannot find\|cannot be opened" "$work/log.txt" && fail "$name was not found or refused by its type"
  [[ $seen -eq 1 ]] || fail "$name: no message naming the file read"
done
echo "every name reached the file it names"
