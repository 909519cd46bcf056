# Looking at the arrange window of a running sequencer from its end-to-end
# runs: sourced after editor-session.sh, its opening done, with $shots (the
# screenshots' name) set; $pid is the program once started.
shown_files="$work/now.txt" await_seconds=20
screen() { "$python" "$tests/arrange-screen.py" "$@"; }

# A screenshot of the whole display into $work/now.ppm, and what it shows
# into $work/now.txt (kept as NAME in $KESTROM_SHOTS).
look() {
  grab || return 1
  screen boxes "$work/now.ppm" >"$work/now.txt"
  keep_look "${1:-}"
}
count() { grep -c '^box ' "$work/now.txt"; }
