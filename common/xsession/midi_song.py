"""Standard MIDI files for the end-to-end runs, written by mido: a tempo track
(120 BPM and 4/4 unless told otherwise) and a track for each (name, notes)
pair. Importable from the scripts that source xsession.sh (it puts this
folder on the python path)."""
import mido

TICKS = 480          # a quarter
BAR = 4 * TICKS      # a 4/4 bar


def run(notes, length, start=0, velocity=90, channel=0, gap=0):
    """Notes one after another: each `length` ticks long, `gap` ticks apart,
    the first at `start`; as (start, length, note, velocity, channel)."""
    return [(start + i * (length + gap), length, note, velocity, channel) for i, note in enumerate(notes)]


def write_song(path, tracks, tempo=500000, signature=(4, 4), tempo_events=()):
    """tracks: (name, notes), notes as (start, length, note, velocity, channel)
    in ticks. A note's end comes before a note that starts at that tick.
    `signature` None writes no time signature (the file's default is 4/4);
    `tempo_events` are more meta messages of the tempo track as (tick, message)."""
    mid = mido.MidiFile(type=1, ticks_per_beat=TICKS)
    meta = [(0, mido.MetaMessage('set_tempo', tempo=tempo, time=0))]
    if signature:
        meta.append((0, mido.MetaMessage('time_signature', numerator=signature[0], denominator=signature[1], time=0)))
    meta += list(tempo_events)
    mid.tracks.append(_track(None, [(tick, 0, i, m) for i, (tick, m) in enumerate(meta)]))
    for name, notes in tracks:
        events = []
        for i, (start, length, note, velocity, channel) in enumerate(notes):
            events.append((start, 1, i, mido.Message('note_on', channel=channel, note=note, velocity=velocity, time=0)))
            events.append((start + length, 0, i, mido.Message('note_off', channel=channel, note=note, velocity=0,
                                                              time=0)))
        mid.tracks.append(_track(name, events))
    mid.save(path)


def _track(name, events):
    track = mido.MidiTrack()
    if name is not None:
        track.append(mido.MetaMessage('track_name', name=name, time=0))
    now = 0
    for tick, _, _, message in sorted(events, key=lambda e: e[:3]):
        track.append(message.copy(time=tick - now))
        now = tick
    return track


# A scale of four quarters on track 1 ("Scale") and one half note at bar 3 on
# track 2 ("Bass", channel 2): the small song several runs open.
SCALE_AND_BASS = [('Scale', run((60, 62, 64, 65), TICKS)),
                  ('Bass', [(2 * BAR, 2 * TICKS, 36, 90, 1)])]
