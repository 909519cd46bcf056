# Sourced by the end-to-end tests: starts Xvfb on a display it picks itself
# (so that tests running at the same time never share one), kills it when
# the script ends, and sets $display (":N"). Exits 77 (skipped) when the
# server does not start. $work must name the test's own folder.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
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
