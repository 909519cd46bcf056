#!/usr/bin/env bash
# The audio window's selection keys on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager. Four short WAVs
# made by sox (alpha, cello, zulu, charlie) are dropped on track 1 one after
# another, each region deleted again; the audio window (Ctrl+6) lists the
# four files with their region rows. A letter selects the first file of that
# letter (or of the next letter that has one), Tab the next file of the same
# letter, Up and Down the row above or below; Control and a click on a
# disclosure box hide and show every file's regions. Every step is read from
# the window's name bars (the selected bar's colour).
# Usage: audio-window-keys-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-audio-window-keys
source "$(dirname "$0")/audio-song-opening.sh"


# The driver: DirectSound on the WAV-file device.
choose_file_device_driver

make_bars_song
names=(alpha cello zulu charlie)
for n in "${names[@]}"; do
  sox -n -r 44100 -b 16 -c 1 "$work/$n.wav" synth 3 sine 440 gain -12 || exit 1
done

export HOST_AUDIO_OUT="$work/out.wav"
open_bars_song
for n in "${names[@]}"; do
  "$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/$n.wav" || fail "the arrange window did not take the drop of $n.wav"
  await "no region of $n.wav on track 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' "dropped-$n"
  xkey "$frame" Delete
  await "the region of $n.wav was not deleted" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") > 50 ))'
done

xkey "$frame" ctrl+6
listed() {
  read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0) || return 1
  [[ $(audio_window_rows "$nx" "$ny" | tr -cd 'F' | wc -c) -eq 4 ]]
}
await "the audio window does not list the four files: $(audio_window_rows "${nx:-0}" "${ny:-0}" 2>/dev/null)" listed audio-window
echo "the list at $nx $ny: $(audio_window_rows "$nx" "$ny")"

# Each key and the rows it leaves (files in list order: alpha, cello, zulu,
# charlie, each with its region row below it).
steps=(
  "c|F R F* R F R F R"
  "Tab|F R F R F R F* R"
  "Tab|F R F* R F R F R"
  "m|F R F R F* R F R"
  "shift+a|F* R F R F R F R"
  "b|F R F* R F R F R"
  "Up|F R* F R F R F R"
  "Down|F R F* R F R F R"
  "Down|F R F R* F R F R"
  "Down|F R F R F* R F R"
  "Down|F R F R F R* F R"
  "Down|F R F R F R F* R"
  "z|F R F R F* R F R"
)
n=0
for step in "${steps[@]}"; do
  key=${step%%|*} want=${step#*|}
  n=$((n + 1))
  xkey "$frame" "$key"
  await "after $key the rows are not '$want'" '[[ "$(audio_window_rows "$nx" "$ny")" == "$want" ]]' "key-$n"
  echo "$key: $want"
done
look keys-done
# Control and a click on alpha's disclosure box hide every file's regions;
# again, they show every file's regions.
for want in "F F F* F" "F R F R F* R F R"; do
  xdo "$frame" keydown ctrl mousemove $((nx - 8)) $((ny + 10)) click 1 keyup ctrl
  await "Control and a click on the disclosure box did not leave the rows '$want'" '[[ "$(audio_window_rows "$nx" "$ny")" == "$want" ]]' "disclosure-${#want}"
  echo "Control+click on the disclosure box: $want"
done
quit
echo "ok ($mode)"
