#!/usr/bin/env python3
"""A generic RIFF walker: prints the cue points of a WAV file as
"cue NUMBER POSITION" lines, the labels as "labl NUMBER TEXT", the labelled
texts as "ltxt NUMBER LENGTH PURPOSE" and the INFO texts as "ID TEXT"."""
import struct
import sys


def walk(data, start, end, out):
    pos = start
    while pos + 8 <= end:
        cid, size = struct.unpack_from("<4sI", data, pos)
        body = pos + 8
        if body + size > end:
            raise SystemExit("chunk %r runs past its parent" % cid)
        if cid == b"LIST":
            kind = data[body:body + 4]
            walk(data, body + 4, body + size, out)
        elif cid == b"cue ":
            (count,) = struct.unpack_from("<I", data, body)
            for i in range(count):
                number, position, _, _, _, offset = struct.unpack_from("<IIIIII", data, body + 4 + 24 * i)
                out.append("cue %d %d %d" % (number, position, offset))
        elif cid == b"labl":
            (number,) = struct.unpack_from("<I", data, body)
            text = data[body + 4:body + size].split(b"\0")[0].decode("latin-1")
            out.append("labl %d %s" % (number, text))
        elif cid == b"ltxt":
            number, length, purpose = struct.unpack_from("<II4s", data, body)
            out.append("ltxt %d %d %s" % (number, length, purpose.decode("latin-1")))
        elif cid[:1] == b"I" and cid.isalpha():
            out.append("%s %s" % (cid.decode(), data[body:body + size].split(b"\0")[0].decode("latin-1")))
        pos = body + size + (size & 1)


def main():
    data = open(sys.argv[1], "rb").read()
    riff, size, form = struct.unpack_from("<4sI4s", data, 0)
    if riff != b"RIFF" or form != b"WAVE" or size + 8 != len(data):
        raise SystemExit("not a whole RIFF WAVE file")
    out = []
    walk(data, 12, 8 + size, out)
    print("\n".join(out))


main()
