#!/usr/bin/python3
"""Reference of the engine timing benchmark: the same kind of song, built and
read with mido, played in real time on this machine the way mido plays a
file; every message is timed against its due time.

  midi_timing_reference.py events TRACKS SECONDS STEP
      TRACKS tracks at 125 BPM (0.5 ms a tick), track k with one controller
      event every STEP ticks from tick k; prints the lateness of the events.
  midi_timing_reference.py clock SECONDS
      one message a tick of 24 per quarter at 120 BPM (20.833 ms apart);
      prints how far each interval is from 20.833 ms.
Prints "COUNT P50 P99 MAX" in milliseconds."""
import sys
import time

import mido


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * len(values)))] if values else 0.0


def play(song):
    """Lateness of every message against its due time, in ms, and the times.
    The song is read whole first (as a sequencer holds it before it plays);
    then it plays as mido plays a file: each message waits for its time
    from the start and goes out."""
    messages = list(song)
    late, times = [], []
    due = 0.0
    start = time.perf_counter()
    for message in messages:
        due += message.time
        wait = due - (time.perf_counter() - start)
        if wait > 0.0:
            time.sleep(wait)
        now = time.perf_counter() - start
        if message.type == "control_change":
            late.append((now - due) * 1000.0)
            times.append(now)
    return late, times


def main():
    song = mido.MidiFile(type=1)
    if sys.argv[1] == "events":
        tracks, seconds, step = int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
        song.ticks_per_beat = 960
        events = int(seconds * 2000 / step)
        for k in range(tracks):
            track = mido.MidiTrack()
            song.tracks.append(track)
            if k == 0:
                track.append(mido.MetaMessage("set_tempo", tempo=480000, time=0))
            for i in range(events):
                track.append(mido.Message("control_change", channel=k, control=i & 0x7F, value=(i >> 7) & 0x7F,
                                          time=k if i == 0 else step))
        values, _ = play(song)
    else:
        seconds = float(sys.argv[2])
        song.ticks_per_beat = 24
        track = mido.MidiTrack()
        song.tracks.append(track)
        track.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
        for i in range(int(seconds * 48)):
            track.append(mido.Message("control_change", control=1, value=i & 0x7F, time=1))
        _, times = play(song)
        values = [abs((b - a) * 1000.0 - 20.8333) for a, b in zip(times, times[1:])]
    print(f"{len(values)} {percentile(values, 0.5):.4f} {percentile(values, 0.99):.4f} {max(values):.4f}")
    return 0


sys.exit(main())
