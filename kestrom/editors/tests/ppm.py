"""A binary PPM screenshot (as `import -depth 8` or 16 writes it) read once:
its size and its pixels as 8-bit (r, g, b), for the end-to-end scripts."""


class Ppm:
    def __init__(self, path):
        data = open(path, 'rb').read()
        # Magic, width, height, maximum (comments skipped), then the pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b'#':
                while data[pos:pos + 1] != b'\n':
                    pos += 1
                continue
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        pos += 1
        self.w, self.h, maxval = int(fields[1]), int(fields[2]), int(fields[3])
        self.px = data[pos:]
        # Two bytes a sample above 255, the high byte first.
        self.step = 6 if maxval > 255 else 3

    def at(self, x, y):
        i = self.step * (y * self.w + x)
        p = self.px
        return (p[i], p[i + 2], p[i + 4]) if self.step == 6 else (p[i], p[i + 1], p[i + 2])

    def pixels(self):
        p, s = self.px, self.step
        o = 2 if s == 6 else 1
        for i in range(0, self.w * self.h * s, s):
            yield p[i], p[i + o], p[i + 2 * o]
