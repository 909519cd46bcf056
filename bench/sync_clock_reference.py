#!/usr/bin/python3
"""Reference of the sync chase benchmark: reads the MIDI byte stream that the
benchmark sends (on standard input, as it is sent), parses it with mido and
timestamps every clock after each Start on the monotonic clock. Prints one
line per event at the end: "start", or "<clock number> <ns>"."""
import os
import sys
import time

import mido

parser = mido.Parser()
count = -1
lines = []
while True:
    data = os.read(0, 256)
    if not data:
        break
    now = time.monotonic_ns()
    parser.feed(data)
    for message in parser:
        if message.type == "start":
            count = 0
            lines.append("start")
        elif message.type == "clock" and count >= 0:
            count += 1
            lines.append(f"{count} {now}")
sys.stdout.write("\n".join(lines) + "\n")
