"""A window's picture as the program presented it (the display's dump,
binary PPM), for the end-to-end scripts' colour counts.

    from shown_picture import Picture
    p = Picture(path); p.at(x, y); p.count(colour, x0, y0, x1, y1)
"""


class Picture:
    def __init__(self, path):
        data = open(path, "rb").read()
        # P6, width, height, maximum; comment lines may come between.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        self.w, self.h = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]

    def at(self, x, y):
        i = 3 * (y * self.w + x)
        return tuple(self.pixels[i:i + 3])

    def count(self, colour, x0, y0, x1, y1):
        """How many pixels of the rectangle (cut to the picture) have the colour."""
        return sum(1 for y in range(max(y0, 0), min(y1, self.h)) for x in range(max(x0, 0), min(x1, self.w))
                   if self.at(x, y) == colour)
