#!/usr/bin/env bash
# The arrangement skin on a virtual X display, bare or with openbox (second
# argument "openbox"): the project-window program of the arrangement's
# end-to-end test (first argument) runs with the "Skinned" arrangement skin
# chosen in its profile and shows a virtual project of two tracks. Its
# capture must show the track header column and the header buttons drawn
# from the skin's pictures: the tile's light left edge (0x9696A0) down the
# header column, its dark lower end (0x19191E), and the released look of the
# buttons (their dark frame 0x0F0F12), and the display's frame: the marker
# bar's tile (0x969CAA) with the range in its own look (0xC88C8C), the left
# and bottom corners of the first display (0x2A2C3C, 0x34343E) and the
# scroll bar's thumb (0x8C8CA0), the bottom bar under it (its tile 0x3A362E
# and right corner 0x1A1814), the track meters' dark look (0x182818) and
# the two markers as the skin's stretched bars (0xF0C85A, ends 0x785A1E).
# The two-line tip over an object (tip.png, its box in tip.txt) shows the
# pale title band (0xFFFFE1), the skin's line colour under it (0xFF8000) and
# its body colour (0xC8E6FF).
# Screenshots go to $SHOTS when set.
# Exits 77 (skipped) when Xvfb, xdotool, sox or ImageMagick is missing.
set -u
program="$1"
wm="${2:-none}"
built="$(cd "$(dirname "$1")/.." && pwd)"
command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
# The generated skins, beside the program as it runs here.
ln -sfn "$built/bitmaps" "$(dirname "$program")/bitmaps" || exit 1
[[ -s "$built/bitmaps/Skinned/vip.ini" ]] || { echo "FAIL: the Skinned arrangement skin was not generated"; exit 1; }
[[ "$wm" == openbox ]] && start_openbox
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 4 sine 220 sine 330 gain -6 || exit 1
# Only the picture: in this run the held press beside the scroll bar's thumb
# does not repeat (not traced yet); the plain run of the program checks it.
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
printf '[Skins]\r\nVIPSkin=Skinned\r\n' >"$work/trelvo.ini"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && cp "$work/view.png" "$SHOTS/arrangement-skin-$wm.png" 2>/dev/null
[[ $status -eq 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
pixels() { convert "$1" -format %c histogram:info:- | awk -v c="#$2" 'toupper($3) == toupper(c) {gsub(":", "", $1); print $1}'; }
failed=0
for want in "9696A0 40 the header tile's left edge" "19191E 40 the header's lower end" "0F0F12 40 the buttons' frames" \
            "969CAA 2000 the marker bar's tile" "C88C8C 100 the range in the marker bar" \
            "2A2C3C 1000 the first display's left corner" "34343E 500 the first display's bottom corner" \
            "8C8CA0 200 the scroll bar's thumb" "182818 400 the track meters' dark look" \
            "3A362E 3000 the bottom bar's tile" "1A1814 60 the bottom bar's right corner" \
            "F0C85A 150 the markers' stretched bars" "785A1E 100 the markers' bar ends"; do
  read -r colour least what <<<"$want"
  n=$(pixels "$work/view.png" "$colour")
  if [[ -z "$n" || "$n" -lt "$least" ]]; then
    echo "FAIL ($wm): the window shows ${n:-no} pixels of #$colour ($what)"
    failed=1
  fi
done
# The tip box alone.
if read -r tx ty tw th <"$work/tip.txt" 2>/dev/null && [[ -n "${th:-}" ]]; then
  [[ -n "${SHOTS:-}" ]] && cp "$work/tip.png" "$SHOTS/arrangement-skin-tip-$wm.png" 2>/dev/null
  convert "$work/tip.png" -crop "${tw}x${th}+${tx}+${ty}" +repage "$work/tipbox.png" || exit 1
  inner=$((tw - 2))
  for want in "FFFFE1 $((inner * 8)) the title band" "FF8000 $((inner * 9 / 10)) the line under the title" \
              "C8E6FF $((inner * 8)) the tip's body"; do
    read -r colour least what <<<"$want"
    n=$(pixels "$work/tipbox.png" "$colour")
    if [[ -z "$n" || "$n" -lt "$least" ]]; then
      echo "FAIL ($wm): the tip box shows ${n:-no} pixels of #$colour ($what)"
      failed=1
    fi
  done
else
  echo "FAIL ($wm): no tip box was recorded"
  failed=1
fi
[[ $failed -eq 0 ]] && echo "the track headers are drawn from the Skinned arrangement skin ($(pixels "$work/view.png" 9696A0) edge pixels)"
exit $failed
