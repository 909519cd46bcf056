#!/usr/bin/env bash
# An editor view split into two panes under a virtual X display, bare or
# (with "openbox" as the second argument) under a window manager: Down and
# Page Down scroll the first pane with only the uncovered strip drawn; a
# marquee dragged below the pane scrolls it, and brought back into the
# content it ends on the rows it was drawn over; the hand (with Control)
# drags the content; a click on the bars' arrows steps (a strip of one row
# drawn), on the track pages and the thumb dragged moves the view; the
# divider dragged down makes the first pane taller.
# Usage: list-view-end-to-end.sh HARNESS [bare|openbox]
# Exits 77 (skipped) when Xvfb, xdotool (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
# The view draws itself (no controls): its picture as the program drew it.
view_pictured() {
  screenshot "$2"
  pictured "$1"
}
# How many lines of a kind the harness has told, and a wait for more.
told() { grep -c "^$1 " "$work/out.txt"; }
told_at_least() { (( $(told "$1") >= $2 )); }

"$program" >"$work/out.txt" 2>>"$work/log.txt" &
pid=$!
fail() {
  echo "FAIL ($mode): $*"
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  cat "$work/log.txt" "$work/out.txt"
  kill "$pid" 2>/dev/null
  exit 1
}
frame=$(find_window "^Event List$")
[[ -n "$frame" ]] || fail "the frame shows no window"
wait_until 5 told_at_least content 1
read -r _ left top right bottom < <(grep "^content " "$work/out.txt")
[[ -n "${bottom:-}" ]] || fail "the harness told no places"
view_pictured "$frame" list-view || fail "the view is not drawn as the program drew it"

# One row down, three times: each scroll paints a strip one row high.
for n in 1 2 3; do
  xkey "$frame" Down
  wait_until 3 told_at_least scrolled "$n"
done
[[ $(grep -cE "^scrolled h=0 v=[0-9]* strip=16 thumb=-?[0-9]+$" "$work/out.txt") -eq 3 ]] ||
  fail "the rows did not scroll by one strip each: $(grep '^scrolled' "$work/out.txt")"
grep -qE "^scrolled h=0 v=48 strip=16 thumb=" "$work/out.txt" || fail "three rows down is not at 48"
xkey "$frame" Next
wait_until 3 told_at_least scrolled 4
read -r _ _ page strip < <(grep "^scrolled " "$work/out.txt" | tail -1)
[[ "$page" =~ ^v=([0-9]+)$ ]] && (( BASH_REMATCH[1] > 48 )) || fail "Page Down did not scroll: $page"
view_pictured "$frame" list-view-scrolled || fail "the scrolled view is not drawn as the program drew it"
before=${page#v=}

# A marquee from the content out below the first pane (it scrolls) and back.
x1=$((left + 40)); y1=$((top + 30))
xdo "$frame" mousemove --window "$frame" "$x1" "$y1" mousedown 1
xdo "$frame" mousemove --window "$frame" $((x1 + 80)) $((y1 + 60))
# Held below the pane while the view scrolls on by itself (each step
# presented anew).
xdo "$frame" mousemove --window "$frame" $((x1 + 120)) $((bottom + 12))
wait_presented "$frame" 3 || fail "the view held below the pane was not drawn anew"
xdo "$frame" mousemove --window "$frame" $((x1 + 120)) $((bottom - 30))
xdo "$frame" mousemove --window "$frame" $((x1 + 121)) $((bottom - 30))
xdo "$frame" mouseup 1
wait_until 5 told_at_least dragged 1
read -r _ ml mt mr mb < <(grep "^marquee " "$work/out.txt")
read -r _ _ after _ < <(grep "^dragged " "$work/out.txt")
after=${after#v=}
[[ -n "${mb:-}" && -n "${after:-}" ]] || fail "the drag told no marquee"
(( after > before )) || fail "the marquee below the pane did not scroll the view ($before -> $after)"
# Its corner moved up by what was scrolled; it ends where the mouse came back.
(( ml == x1 && mr == x1 + 121 )) || fail "the marquee is not between the press and the release: $ml $mr"
(( mt == y1 - (after - before) )) || fail "the marquee did not keep its place on the content: $mt ($before -> $after)"
(( mb == bottom - 30 )) || fail "the marquee did not end where the mouse came back: $mb"
view_pictured "$frame" list-view-marquee || fail "the view is not drawn as the program drew it after the marquee"

# The hand with Control: the content dragged up moves the view up.
xdo "$frame" keydown ctrl
xdo "$frame" mousemove --window "$frame" $((x1 + 40)) $((y1 + 120)) mousedown 1
for d in 10 20 30 40; do xdo "$frame" mousemove --window "$frame" $((x1 + 40)) $((y1 + 120 - d)); done
xdo "$frame" mouseup 1
xdo "$frame" keyup ctrl
wait_until 5 told_at_least handed 1
read -r _ _ handed _ < <(grep "^handed " "$work/out.txt")
handed=${handed#v=}
[[ -n "${handed:-}" ]] || fail "the hand told no position"
(( handed < after )) || fail "the hand did not move the view up ($after -> $handed)"
view_pictured "$frame" list-view-hand || fail "the view is not drawn as the program drew it after the hand"
# The bars. A click waits for its report: LINE gets it.
read -r _ vx vtop vbottom < <(grep "^vbar " "$work/out.txt")
read -r _ _ hright hy < <(grep "^hbar " "$work/out.txt")
[[ -n "${vbottom:-}" && -n "${hy:-}" ]] || fail "the harness told no bars"
reported() {
  local n="$1"
  wait_until 5 told_at_least barred "$n"
  line=$(grep "^barred " "$work/out.txt" | sed -n "${n}p")
  [[ -n "$line" ]] || fail "no report of bar click $n"
}
field() { sed -E "s/.* $1=(-?[0-9]+).*/\1/" <<<"$line"; }
xdo "$frame" mousemove --window "$frame" "$vx" $((vbottom - 3)) click 1
reported 1
[[ $(field v) -eq $((handed + 16)) && $(field strip) -eq 16 ]] ||
  fail "the down arrow did not step one row with one strip drawn: $line (from $handed)"
stepped=$(field v)
xdo "$frame" mousemove --window "$frame" "$vx" $((vbottom - 30)) click 1
reported 2
(( $(field v) > stepped + 100 )) || fail "a click on the track below the thumb did not page: $line (from $stepped)"
paged=$(field v)
thumb=$(field thumb)
(( thumb > vtop && thumb < vbottom )) || fail "the harness found no thumb: $line"
xdo "$frame" mousemove --window "$frame" "$vx" "$thumb" mousedown 1
for d in 10 20 30 40; do xdo "$frame" mousemove --window "$frame" "$vx" $((thumb + d)); done
xdo "$frame" mouseup 1
reported 3
(( $(field v) > paged + 10000 && $(field thumb) > thumb + 20 )) ||
  fail "the thumb dragged 40 pixels down did not move the view down with it: $line (from $paged, thumb $thumb)"
xdo "$frame" mousemove --window "$frame" $((hright - 3)) "$hy" click 1
reported 4
[[ $(field h) -eq 16 ]] || fail "the right arrow did not step 16 pixels: $line"
view_pictured "$frame" list-view-bars || fail "the view is not drawn as the program drew it after the bars"

# The divider 2 pixels above the first pane's bottom, dragged 30 down.
xdo "$frame" mousemove --window "$frame" $((left + 100)) $((bottom - 2)) mousedown 1
for d in 10 20 30; do xdo "$frame" mousemove --window "$frame" $((left + 100)) $((bottom - 2 + d)); done
xdo "$frame" mouseup 1
wait_until 5 told_at_least divided 1
read -r _ first < <(grep "^divided first=" "$work/out.txt")
[[ "${first:-}" == "first=$((bottom - top + 30))" ]] ||
  fail "the divider dragged 30 down did not make the first pane 30 taller: ${first:-none} (was $((bottom - top)))"
view_pictured "$frame" list-view-divider || fail "the view is not drawn as the program drew it after the divider"
xkey "$frame" alt+F4
ends "$pid" || fail "the program did not end when its frame was closed"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
echo "ok ($mode)"
