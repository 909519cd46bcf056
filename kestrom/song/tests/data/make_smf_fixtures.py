#!/usr/bin/python3
"""Writes the Standard MIDI File fixtures of the import tests with mido and
the table of notes that mido reads back from each file (SmfExpected.inc).

Run from this folder: /usr/bin/python3 make_smf_fixtures.py
"""
import mido
import subprocess

def format1():
    f = mido.MidiFile(type=1, ticks_per_beat=480)
    meta = mido.MidiTrack()
    meta += [
        mido.MetaMessage('track_name', name='Tempo map', time=0),
        mido.MetaMessage('set_tempo', tempo=500000, time=0),
        mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0),
        mido.MetaMessage('key_signature', key='Em', time=0),
        mido.MetaMessage('marker', text='Verse', time=0),
        mido.MetaMessage('set_tempo', tempo=500000, time=480),
        mido.MetaMessage('set_tempo', tempo=428571, time=480),
        mido.MetaMessage('time_signature', numerator=4, denominator=4, time=960),
        mido.MetaMessage('marker', text='Chorus', time=0),
    ]
    f.tracks.append(meta)
    piano = mido.MidiTrack()
    piano += [
        mido.MetaMessage('text', text='intro text', time=0),
        mido.MetaMessage('track_name', name='Piano', time=0),
        mido.MetaMessage('instrument_name', name='Grand', time=0),
        mido.Message('program_change', channel=0, program=5, time=0),
        mido.Message('control_change', channel=0, control=7, value=100, time=0),
        mido.Message('control_change', channel=0, control=10, value=64, time=0),
        mido.Message('note_on', channel=0, note=60, velocity=100, time=0),
        mido.Message('note_on', channel=0, note=64, velocity=90, time=0),
        mido.Message('note_off', channel=0, note=60, velocity=40, time=480),
        mido.Message('note_on', channel=0, note=64, velocity=0, time=0),
        mido.MetaMessage('lyrics', text='la', time=0),
        mido.Message('note_on', channel=0, note=67, velocity=127, time=240),
        mido.Message('pitchwheel', channel=0, pitch=1000, time=60),
        mido.Message('note_off', channel=0, note=67, velocity=0, time=180),
        mido.Message('sysex', data=[0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41], time=0),
        mido.Message('note_on', channel=0, note=72, velocity=1, time=1000),
        mido.Message('note_on', channel=0, note=72, velocity=0, time=1),
    ]
    f.tracks.append(piano)
    drums = mido.MidiTrack()
    drums += [mido.MetaMessage('track_name', name='Drums', time=0)]
    for i in range(16):
        drums.append(mido.Message('note_on', channel=9, note=36 + (i % 3) * 2, velocity=80 + i, time=0 if i == 0 else 120))
        drums.append(mido.Message('note_on', channel=9, note=36 + (i % 3) * 2, velocity=0, time=60))
    drums.append(mido.Message('aftertouch', channel=9, value=33, time=0))
    f.tracks.append(drums)
    mixed = mido.MidiTrack()
    mixed += [
        mido.Message('note_on', channel=1, note=50, velocity=70, time=3840),
        mido.Message('note_on', channel=2, note=50, velocity=71, time=0),
        mido.Message('note_off', channel=1, note=50, velocity=64, time=960),
        mido.Message('note_off', channel=2, note=50, velocity=64, time=960),
        mido.Message('polytouch', channel=2, note=50, value=9, time=0),
    ]
    f.tracks.append(mixed)
    f.save('smf-format1.mid')

def format0():
    f = mido.MidiFile(type=0, ticks_per_beat=96)
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('track_name', name='All channels', time=0))
    t.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
    for c in range(16):
        t.append(mido.Message('program_change', channel=c, program=c * 3, time=0))
    for step in range(4):
        for c in range(16):
            t.append(mido.Message('note_on', channel=c, note=40 + c + step, velocity=20 + c * 5 + step, time=0))
        for c in range(16):
            t.append(mido.Message('note_off', channel=c, note=40 + c + step, velocity=c, time=48 if c == 0 else 0))
        t[-1].time = 0
        t.append(mido.Message('control_change', channel=step, control=64, value=0, time=48))
    f.tracks.append(t)
    f.save('smf-format0.mid')

def song_for_player():
    # A small song that a General MIDI player plays: melody, bass, drums.
    f = mido.MidiFile(type=1, ticks_per_beat=192)
    melody = [60, 62, 64, 65, 67, 65, 64, 62, 60]
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(96), time=0))
    t.append(mido.Message('program_change', channel=0, program=73, time=0))
    for n in melody:
        t.append(mido.Message('note_on', channel=0, note=n, velocity=96, time=0))
        t.append(mido.Message('note_off', channel=0, note=n, velocity=64, time=180))
        t[-1].time = 180
        t.append(mido.Message('control_change', channel=0, control=1, value=n, time=12))
    f.tracks.append(t)
    b = mido.MidiTrack()
    b.append(mido.Message('program_change', channel=1, program=33, time=0))
    for n in [36, 43, 41, 36]:
        b.append(mido.Message('note_on', channel=1, note=n, velocity=110, time=0))
        b.append(mido.Message('note_on', channel=1, note=n, velocity=0, time=384))
    f.tracks.append(b)
    f.save('smf-player.mid')

def expected(name, files):
    """Notes as mido reads them: (track, channel, key, velocity, tick, ticks, release)."""
    rows = []
    f = mido.MidiFile(files)
    for ti, track in enumerate(f.tracks):
        tick = 0
        events = []
        for m in track:
            tick += m.time
            events.append((tick, m))
        for i, (t0, m) in enumerate(events):
            if m.type != 'note_on' or m.velocity == 0:
                continue
            end, release = None, 0x80
            for t1, r in events[i + 1:]:
                if r.type in ('note_off', 'note_on') and r.channel == m.channel and r.note == m.note:
                    if r.type == 'note_off':
                        end, release = t1, r.velocity
                        break
                    if r.velocity == 0:
                        end, release = t1, 0x80
                        break
            rows.append((ti, m.channel, m.note, m.velocity, t0, -1 if end is None else end - t0, release))
    out = ['// %s: %d ticks per quarter note' % (files, f.ticks_per_beat),
           'constexpr ExpectedNote %s[] = {' % name]
    for r in rows:
        out.append('    {%d, %d, %d, %d, %d, %d, %d},' % r)
    out.append('};')
    out.append('constexpr int %sDivision = %d;' % (name, f.ticks_per_beat))
    return '\n'.join(out)

format1()
format0()
song_for_player()
for f in ['smf-player.mid']:
    # The player must accept the song (it renders it to nothing).
    # (an empty configuration: no sound fonts are needed to read the song)
    with open('/tmp/timidity-empty.cfg', 'w') as cfg:
        cfg.write('\n')
    subprocess.run(['timidity', '-c', '/tmp/timidity-empty.cfg', '-Ow', '-o', '/dev/null', f], check=True,
                   capture_output=True)
with open('SmfExpected.inc', 'w') as out:
    out.write('// Generated by make_smf_fixtures.py from what mido reads.\n')
    for name, fname in [('kFormat1Notes', 'smf-format1.mid'), ('kFormat0Notes', 'smf-format0.mid'),
                        ('kPlayerNotes', 'smf-player.mid')]:
        out.write(expected(name, fname) + '\n')
