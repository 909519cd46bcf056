"""Reading what the WAV-file device wrote over the plays of an end-to-end run
(session-NNN.wav, one a play) and finding the source in it. Imported by the
scripts that source audio-song-opening.sh (it puts this folder on the path)."""
import wave

import numpy as np


def read(path, dtype=np.int32):
    """The rate and the frames (one column a channel) of a 16-bit WAV file."""
    with wave.open(path) as w:
        assert w.getsampwidth() == 2, path
        rate, n = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(dtype)
    return rate, data.reshape(-1, n)


def read_source(path, dtype=np.int32):
    """The first channel of the source file."""
    return read(path, dtype)[1][:, 0]


def mono_left(path, out):
    """The left channel of a play, every other channel equal to it."""
    left = out[:, 0]
    for c in range(1, out.shape[1]):
        assert np.array_equal(out[:, c], left), '%s: channel %d differs from the left one' % (path, c)
    return left


def offset_of(src, left, start, length, differences=False):
    """The source frame heard at output frame `start`, by cross-correlation
    (of the differences with `differences`, which bring out a sweep under a
    tone that repeats every period)."""
    piece = left[start:start + length].astype(np.float64)
    whole = src.astype(np.float64)
    if differences:
        piece, whole = np.diff(piece), np.diff(whole)
    n = 1 << int(np.ceil(np.log2(len(whole) + length)))
    corr = np.fft.irfft(np.fft.rfft(whole, n) * np.conj(np.fft.rfft(piece, n)), n)
    return int(np.argmax(corr[:len(whole)]))


def sound_runs(left, rate):
    """The runs of sound, in 10 ms blocks above -60 dB: (first, end) block pairs."""
    block = rate // 100
    blocks = len(left) // block
    rms = np.sqrt((left[:blocks * block].reshape(blocks, block).astype(np.float64) ** 2).mean(axis=1))
    runs, at = [], None
    for i, on in enumerate(rms > 32768 * 1e-3):
        if on and at is None:
            at = i
        if not on and at is not None:
            runs.append((at, i))
            at = None
    if at is not None:
        runs.append((at, blocks))
    return runs


def source_plays(src, paths, differences=False):
    """Each run of sound over the plays matched against the source sample for
    sample: the plays as (left, first output frame, its source frame, end),
    and the output frames where a run is not the source at gain 1.0."""
    plays, bad_runs = [], []
    for path in paths:
        rate, out = read(path)
        assert rate == 44100, rate
        left = mono_left(path, out)
        block = rate // 100
        runs = sound_runs(left, rate)
        print('%s: %d frames, runs of sound (10 ms blocks) %s' % (path.split('/')[-1], len(left), runs))
        for first, end in runs:
            if end - first < 5:
                print('  a run of %d blocks at block %d' % (end - first, first))
                bad_runs.append(first * block)
                continue
            a, b = first * block, (end - 1) * block
            base = offset_of(src, left, a + block, min(rate // 2, b - a - block), differences) - (a + block)
            start = a + block
            while start - 1 + base >= 0 and abs(left[start - 1] - src[start - 1 + base]) <= 2:
                start -= 1
            diff = np.abs(left[start:b] - src[start + base:b + base])
            print('  frames %d..%d hold source frames from %d, largest difference %d'
                  % (start, b, start + base, diff.max()))
            if diff.max() > 2:
                bad = start + int(np.flatnonzero(diff > 2)[0])
                found = offset_of(src, left, bad + block, rate // 4, differences) - (bad + block)
                print('  not the source at gain 1.0 from frame %d on (%d frames in); there it holds source frame %d'
                      % (bad, bad - start, bad + found))
                bad_runs.append(start)
            plays.append((left, start, start + base, b))
    return plays, bad_runs


def plays_from_start(src, paths):
    """The plays of the files as source_plays finds them (by the sweep's
    differences), each run the source sample for sample and the first from
    the source's first frame."""
    plays, bad_runs = source_plays(src, paths, differences=True)
    assert plays, 'no sound in the output'
    assert not bad_runs, 'a run of sound is not the source: %s' % bad_runs
    assert plays[0][2] == 0, 'the play does not start at the region start (source frame %d)' % plays[0][2]
    return plays


def check_heard_at_gain(src_path, paths, gain, what, rate=44100):
    """Each run of sound in the files is the source scaled by `gain`, sample
    for sample, the first from the source's first frame and at least 3 s
    long; prints the level heard against `what` gave."""
    src = read_source(src_path)
    plays, bad_runs = source_plays(np.round(src * gain).astype(np.int32), paths, differences=True)
    assert plays, 'no sound in the output'
    assert not bad_runs, 'a run of sound is not the source at gain %.4f: %s' % (gain, bad_runs)
    left, start, origin, end = plays[0]
    assert origin == 0, 'the play does not start at the region start (source frame %d)' % origin
    assert (end - start) / rate >= 3, 'the play lasted %.2f s' % ((end - start) / rate)
    ratio = np.sqrt((left[start:end] ** 2.0).mean() / (src[:end - start] ** 2.0).mean())
    print('heard %.2f s from source frame 0 at %.4f of the source level (%s: %.4f)' %
          ((end - start) / rate, ratio, what, gain))
    assert abs(ratio - gain) < 0.005, ratio


def print_level_and_peak(src, left, rate, s1, e1, played):
    """The played span's level against the source's, and its spectral peak (Hz)."""
    spectrum = np.abs(np.fft.rfft(left[s1:e1].astype(np.float64)))
    peak = np.argmax(spectrum) * rate / (e1 - s1)
    print('played: %.2f s from source frame 0, level %.2f dBFS (the source %.2f dBFS), peak at %.1f Hz' % (
        played, 20 * np.log10(np.sqrt((left[s1:e1] ** 2.0).mean()) / 32768),
        20 * np.log10(np.sqrt((src[:e1 - s1] ** 2.0).mean()) / 32768), peak))
    return peak


def check_cycle(src_path, paths, start, first_end, cycle_start, cycle_length):
    """The one play with sound holds, frame by frame, the source frame at the
    song position of each output frame: from `start` up to `first_end`, then
    from `cycle_start` for `cycle_length` at each wrap (all in seconds at
    44100 Hz), no frame missing or repeated, and at least two wraps heard."""
    src = read_source(src_path, np.int64)
    played = []
    for path in paths:
        rate, out = read(path, np.int64)
        if np.any(out):
            played.append((path, rate, out))
    assert len(played) == 1, 'not one play with sound: %s' % [p for p, _, _ in played]
    path, rate, out = played[0]
    assert rate == 44100, rate
    left = mono_left(path, out)
    start, first_end = start * rate, first_end * rate
    cycle_start, cycle_length = cycle_start * rate, cycle_length * rate
    loud = np.flatnonzero(np.abs(left) > 0)
    assert len(loud), 'no sound in the output'
    # (A source that begins with zero samples begins that much earlier.)
    first = int(loud[0]) - int(np.flatnonzero(src[start:])[0])
    # From the first frame of sound on, output frame first + k is the source
    # frame at the song position k frames after the start at the left locator.
    song = start + np.arange(len(left) - first)
    later = song >= first_end
    song[later] = cycle_start + (song[later] - first_end) % cycle_length
    want = src[song]
    got = left[first:]
    # The device plays on for up to two parts of 4096 frames after Stop: sound
    # ends with the source, then silence.
    heard = np.flatnonzero(got != 0)
    end = int(heard[-1]) + 1
    wrong = np.flatnonzero(got[:end] != want[:end])
    print('sound from output frame %d for %d frames (%.2f turns after the first); %d frames differ from the song '
          "position's source frame" % (first, end, (end - (first_end - start)) / cycle_length, len(wrong)))
    if len(wrong):
        at = int(wrong[0])
        piece = got[at:at + 4096]
        hits = [f for f in range(len(src) - len(piece)) if np.array_equal(src[f:f + len(piece)], piece)][:1]
        print('first wrong at %d frames after the start (song frame %d wanted); there it holds source frame %s'
              % (at, song[at], hits))
    assert not len(wrong)
    assert not np.any(got[end:]), 'sound after the end of the play'
    assert end >= first_end - start + cycle_length + rate // 10, 'fewer than two wraps were heard: %d frames' % end
