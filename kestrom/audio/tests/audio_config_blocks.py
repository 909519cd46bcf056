"""The audio configuration blocks of a saved song file, read from its bytes.

Usage: audio_config_blocks.py SONG  prints one line per device kind that has a
block: "kind K version V slots N classes c0,c1,...,c15 objects T:I@S,..."
and with --bytes K the block's bytes (its used length and the end record) as
hex. The song file is the song's block as it was in memory: little-endian
words, stored addresses 0x10000000 plus the offset in the block.
"""
import struct
import sys

BASE = 0x10000000
SECTIONS = 1888
NULL_SECTION, RECORD_SECTION = 34, 35
CONFIG_TABLE = 14


def u16(d, o):
    return struct.unpack_from('<H', d, o)[0]


def s16(d, o):
    return struct.unpack_from('<h', d, o)[0]


def u32(d, o):
    return struct.unpack_from('<I', d, o)[0]


def section(d, k):
    return u32(d, SECTIONS + 4 * k)


def block_at(d, kind):
    """The offset of a kind's block, or None when the song has none."""
    start, end = section(d, CONFIG_TABLE), section(d, CONFIG_TABLE + 1)
    number = 120 if kind == 10 else 32 + 4 * kind
    if end < start or number + 4 > end - start:
        return None
    v = u32(d, start - BASE + number)
    if v <= section(d, NULL_SECTION) or v > section(d, RECORD_SECTION):
        return None
    return v - BASE


def read_block(d, kind):
    at = block_at(d, kind)
    if at is None:
        return None
    header = dict(length=u16(d, at), type=s16(d, at + 2), used=u32(d, at + 8), version=u16(d, at + 12),
                  kind=u16(d, at + 14), populated=d[at + 16], slots=u16(d, at + 18),
                  classes=[u16(d, at + 20 + 2 * c) for c in range(16)], flags=u32(d, at + 68))
    assert header['type'] == 192, ('no configuration header', kind, header)
    objects, subs = [], 0
    p = at + header['length']
    while True:
        length, rtype, index = u16(d, p), s16(d, p + 2), s16(d, p + 4)
        if rtype < 0:
            break
        assert length >= 6, ('a record shorter than its fields', kind, p - at)
        if rtype >= 64:
            objects.append(dict(type=rtype, index=index, flags=u32(d, p + 68), name=bytes(d[p + 52:p + 66])))
        else:
            subs += 1
        p += length
    header['end'] = p - at
    header['objects'] = objects
    header['subrecords'] = subs
    header['bytes'] = bytes(d[at:p + 6])
    return header


def bus_values(d, kind):
    """(type, index, level, pan) of each bus and auxiliary object (types 66,
    69, 74, 77) of a kind's block, in the block's order."""
    return object_values(d, kind, (66, 69, 74, 77))


def track_values(d, kind):
    """(type, index, level, pan) of each mono and stereo track object (types
    64, 72) of a kind's block, in the block's order."""
    return object_values(d, kind, (64, 72))


def object_values(d, kind, types):
    """(type, index, level, pan) of each object of the given types of a
    kind's block, in the block's order."""
    at = block_at(d, kind)
    if at is None:
        return []
    found = []
    p = at + u16(d, at)
    while True:
        length, rtype, index = u16(d, p), s16(d, p + 2), s16(d, p + 4)
        if rtype < 0 or length < 6:
            return found
        if rtype in types:
            found.append((rtype, index, d[p + 77], d[p + 81]))
        p += length


def main():
    d = open(sys.argv[1], 'rb').read()
    if len(sys.argv) > 3 and sys.argv[2] == '--bytes':
        b = read_block(d, int(sys.argv[3]))
        print(b['bytes'].hex() if b else '')
        return
    for kind in range(11):
        b = read_block(d, kind)
        if b is None:
            continue
        objs = ','.join('%d:%d' % (o['type'], o['index']) for o in b['objects'])
        print('kind %d version %d slots %d used %d end %d populated %d flags %#x classes %s subrecords %d objects %s' %
              (kind, b['version'], b['slots'], b['used'], b['end'], b['populated'], b['flags'],
               ','.join(map(str, b['classes'])), b['subrecords'], objs))


if __name__ == '__main__':
    main()
