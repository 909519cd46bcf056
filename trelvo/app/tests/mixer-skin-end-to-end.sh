#!/usr/bin/env bash
# The mixer's skins under a virtual X display, bare or with openbox (second
# argument "openbox"): the end-to-end program (its first argument) runs from
# a folder of this run's own with a copy of the generated skins beside it,
# so that the layout it saves changes no skin of the build. It chooses the
# "Slate" mixer skin in the Options and saves a layout moved in layout-edit
# mode, then chooses "Studio", "Walnut" and "Zinc" (MixerSkinEndToEnd.cpp). Afterwards the settings the program wrote at
# its exit hold the chosen skin.
# Exits 77 (skipped) when Xvfb, xdotool, sox or ImageMagick is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
source "$(dirname "$0")/xvfb-display.sh"
command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || { echo "SKIP: ImageMagick is missing"; exit 77; }
[[ "$wm" == openbox ]] && start_openbox
mkdir -p "$work/bin" || exit 1
cp "$program" "$work/bin/" || exit 1
cp -r "$built/bitmaps" "$work/bin/bitmaps" || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/sine.wav" synth 3 sine 440 gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 3 pinknoise gain -30 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=fast
"$work/bin/$(basename "$program")" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in skin-default skin-slate skin-list skin-saved-screen skin-studio skin-walnut skin-walnut-half-screen skin-zinc-screen; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
grep -q '^MixerSkin=Zinc' "$work/trelvo.ini" || { echo "FAIL: the settings do not keep the mixer skin"; grep -i skin "$work/trelvo.ini"; exit 1; }
cmp -s "$built/bitmaps/Slate/mixer.ini" "$work/bin/bitmaps/Slate/mixer.ini" &&
  { echo "FAIL: the saved layout is the generated one"; exit 1; }
echo "the mixer skin was chosen, its layout saved and the choice kept"
