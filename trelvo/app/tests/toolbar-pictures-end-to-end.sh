#!/usr/bin/env bash
# The main frame's toolbar buttons read back from a virtual X display: the
# end-to-end program (its first argument) checks that every button shows
# its command's own picture and that the mouse on a button shows its tool
# tip; when the program has closed, the toolbar file must hold the buttons
# of each bar. The second argument "openbox" runs it under that window manager,
# else on the bare server. Exits 77 (skipped) when Xvfb, xdotool or
# ImageMagick's import is missing.
set -u
program="$1"
wm="${2:-bare}"
command -v import >/dev/null 2>&1 || { echo "skipped: import is not installed"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
export E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in bars tip-32983 tip-32899 tip-102 tip-32772 tip-33302; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/
# The bars' buttons as the frame saved them when it closed: the count, then
# the commands (0 a separator), each followed by a comma.
tb=$(find "$work" -name 'trelvo_TB.ini' | head -1)
[[ -n "$tb" ]] || { echo "FAIL: no toolbar file was written"; exit 1; }
python3 - "$tb" <<'PY' || exit 1
import sys
sections, current = {}, None
for line in open(sys.argv[1], encoding="latin-1").read().splitlines():
    line = line.strip()
    if line.startswith("[") and line.endswith("]"):
        current = sections.setdefault(line[1:-1], {})
    elif "=" in line and current is not None:
        k, v = line.split("=", 1)
        current[k] = v
expected = {
    ("59392", "593921"): "30,32907,32899,32983,57603,0,57635,57634,57637,32942,0,32968,32969,0,33048,33050,"
                         "32921,32812,32813,0,33562,33156,0,102,32956,32957,32958,0,32903,33217,33271,",
    ("19399", "193991"): "14,33351,33010,33012,33013,0,33578,33740,0,33137,33139,33135,0,33198,33302,",
    ("19398", "193981"): "12,33024,33025,0,32779,32780,0,32879,32877,32880,32878,0,32937,",
}
for (section, key), value in expected.items():
    got = sections.get(section, {}).get(key)
    if got != value:
        sys.exit("FAIL: [%s] %s is %r, not %r" % (section, key, got, value))
position = sections.get("19394", {}).get("193941", "")
if not position.startswith("35,32768,32769,"):
    sys.exit("FAIL: the position bar was saved as %r" % position)
print("the four bars' buttons saved in the toolbar file")
PY
grep -E "^\[  (PASSED|FAILED)" "$work/log.txt"
exit 0
