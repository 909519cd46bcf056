# Makes the form older versions wrote of a project file (argv[1] -> argv[2]):
# the settings chunk "PROI" leaves tempo, metre and resolution at 0, and the
# echo chunks "teco" of the tracks keep the delay only as an integer (word 0;
# word 7, the float delay, is 0.0).
import struct
import sys


def patch(data, start, end):
    pos = start
    while pos + 8 <= end:
        cid = data[pos:pos + 4]
        size = struct.unpack_from('<I', data, pos + 4)[0]
        body = pos + 8
        if cid in (b'RIFF', b'LIST'):
            patch(data, body + 4, body + size)
        elif cid == b'PROI':
            struct.pack_into('<I', data, body + 24, 0)   # beats
            struct.pack_into('<I', data, body + 28, 0)   # beat unit
            struct.pack_into('<f', data, body + 32, 0.0)  # tempo
            struct.pack_into('<I', data, body + 36, 0)   # resolution
        elif cid == b'teco':
            struct.pack_into('<f', data, body + 28, 0.0)
        pos = body + size + (size & 1)


data = bytearray(open(sys.argv[1], 'rb').read())
patch(data, 0, len(data))
open(sys.argv[2], 'wb').write(data)
