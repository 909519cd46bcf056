#!/usr/bin/env bash
# Starts the audio editor (on a WAV) and the sequencer (with its empty song)
# in turn under a virtual X display, bare or with openbox (third argument
# "openbox"), lets each settle after its start and measures the processor
# time it takes while nobody uses it: 10 s of its own user and system time
# (from /proc), which must stay under 1 % of one core (an idle program
# sleeps: its timers run only while something is due). A measurement above
# that is taken again, at most three times, before it counts (the machine
# may be busy with other tests). Exits 77 (skipped) when Xvfb, xdotool or
# sox (or, with "openbox", openbox) is missing.
set -u
trelvo="$1"
kestrom="$2"
wm="${3:-none}"
source "$(dirname "$0")/xvfb-display.sh"
trelvo=$(private_program "$trelvo") && kestrom=$(private_program "$kestrom") || exit 1
cd "$work" || exit 1
# Idle on the real-time null device, as on a machine without sound.
export HOST_AUDIO=null
unset HOST_AUDIO_CLOCK

[[ "$wm" == openbox ]] && start_openbox

ticks_per_second=$(getconf CLK_TCK)
limit_percent=1
seconds=10

# User plus system time of process $1 in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Measures process $1 for $seconds; prints the share of one core in percent
# (one decimal) and succeeds when it is under the limit.
measure() {
  local before after
  before=$(cpu_ticks "$1") || return 2
  sleep "$seconds"
  after=$(cpu_ticks "$1") || return 2
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" -v limit="$limit_percent" \
    'BEGIN { p = 100 * t / (hz * s); printf "%.1f\n", p; exit !(p < limit) }'
}

failed=0
idle_check() {
  local name="$1" pid="$2" title="$3" window percent=""
  window=$(find_window "$title")
  [[ -n "$window" ]] || { echo "FAIL: no $name window"; cat "$work/log.txt"; kill "$pid"; failed=1; return; }
  # Start-up (reading the file, the first paints) is over first; what goes
  # on behind it (building the peaks) is what a second measurement skips.
  settle "$window" || { echo "FAIL: $name did not settle after its start"; kill "$pid"; failed=1; return; }
  for attempt in 1 2 3; do
    if percent=$(measure "$pid"); then
      echo "$name idle: $percent % of a core over $seconds s"
      # Found again now that start-up is over: on a loaded machine the
      # start-up splash, titled like the frame, may have been the window
      # found first, and it is gone by now.
      window=$(find_window "$title")
      # Alt+F4 closes the active window: a palette first, then the program.
      for _ in 1 2 3; do
        xkey "$window" alt+F4
        kill -0 "$pid" 2>/dev/null || break
      done
      ends "$pid" || failed=1
      return
    fi
    [[ -z "$percent" ]] && break  # the program ended
    echo "$name idle: $percent % of a core over $seconds s (measurement $attempt)"
  done
  echo "FAIL: $name takes more than $limit_percent % of a core while idle"
  kill "$pid" 2>/dev/null
  failed=1
}

"$trelvo" "$work/in.wav" >"$work/log.txt" 2>&1 &
editor=$!
idle_check trelvo "$editor" 'Quarn Trelvo - '

"$kestrom" >"$work/log.txt" 2>&1 &
sequencer=$!
idle_check kestrom "$sequencer" 'Quarn Kestrom'

exit $failed
