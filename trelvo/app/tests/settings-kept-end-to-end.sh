#!/usr/bin/env bash
# What a user sets in a virtual project is kept, under a virtual X display,
# bare or with openbox (second argument "openbox"): the end-to-end program
# (its first argument) sets the volume scale, the grid, the snap and grid
# settings, the record folder, an object's pitch and original time through
# the program's menus, keys and dialogs, saves, opens the project again and
# saves it again. The two files must be the same, but for the time of the
# write in the project info; they must hold the settings. Exits 77
# (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-bare}"
drop_tool="${3:?the drag-and-drop tool}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
export E2E_WORK="$work" HOST_AUDIO_OUT="$work/out.wav" E2E_XDND_DROP="$drop_tool"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.vip "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in new-vip view-menu grid snap-and-grid record-file track-info object-editor original-time saved reopened; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
python3 - "$work/first.vip" "$work/second.vip" "$work/takes/" <<'PY' || exit 1
import struct, sys

def chunks(data, start, end, path=""):
    at = start
    while at + 8 <= end:
        tag = data[at:at + 4].decode("latin-1")
        size = struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if tag in ("RIFF", "LIST"):
            kind = data[body:body + 4].decode("latin-1")
            yield from chunks(data, body + 4, body + size, path + "/" + kind)
        else:
            yield path + "/" + tag, body, size
        at = body + size + (size & 1)

first, second = (open(name, "rb").read() for name in sys.argv[1:3])
if len(first) != len(second):
    sys.exit("FAIL: the second save has %d bytes, the first %d" % (len(second), len(first)))
proi = [(body, size) for p, body, size in chunks(first, 0, len(first)) if p.endswith("/PROI")]
if len(proi) != 1:
    sys.exit("FAIL: %d project info chunks" % len(proi))
body, size = proi[0]
# The time of the write (offset 484 of the project info) is the one byte
# range that may differ.
written = range(body + 484, body + 488)
diff = [i for i in range(len(first)) if first[i] != second[i] and i not in written]
if diff:
    where = [p + "@%d" % (diff[0] - b) for p, b, s in chunks(first, 0, len(first)) if b <= diff[0] < b + s]
    sys.exit("FAIL: %d bytes differ, the first at %d (%s)" % (len(diff), diff[0], where))
if size < 1396:
    sys.exit("FAIL: the project info has %d bytes, no room for the settings" % size)
stored, view, snap, last, flags, division = struct.unpack_from("<6I", first, body + 1096)
interval = struct.unpack_from("<d", first, body + 1120)[0]
folder = first[body + 1132:body + 1392].split(b"\0")[0].decode("latin-1")
tempo = struct.unpack_from("<f", first, body + 32)[0]
want = {"stored": (stored, 1), "view switches": (view, 0x1F), "snap mode": (snap, 3), "last snap mode": (last, 3),
        "grid flags": (flags & 2, 2), "partitions": (division, 3), "grid interval": (interval, 29400.0),
        "tempo": (tempo, 90.0), "record folder": (folder, sys.argv[3])}
for name, (got, expected) in want.items():
    if got != expected:
        sys.exit("FAIL: the %s is %r, wanted %r" % (name, got, expected))
objects = [(body, size) for p, body, size in chunks(first, 0, len(first)) if p.endswith("/objc")]
if len(objects) != 1:
    sys.exit("FAIL: %d objects" % len(objects))
pitch = struct.unpack_from("<f", first, objects[0][0] + 156)[0]
stamp = struct.unpack_from("<q", first, objects[0][0] + 360)[0]
if pitch != 3.5 or stamp <= 0:
    sys.exit("FAIL: the object's pitch is %r and its time stamp field %d" % (pitch, stamp))
print("saved, opened and saved again: the same %d bytes with every setting" % len(first))
PY
