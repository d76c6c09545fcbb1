"""Screenshots as pixels: a PNG reader for the browser's 8-bit RGB(A) captures (standard
library only) and the few measures the web test takes of a picture."""
import struct
import zlib


class Picture:
    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb  # rows of (r, g, b) tuples, top row first

    @staticmethod
    def from_png(data):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        at, idat, width, height, channels = 8, b"", 0, 0, 0
        while at < len(data):
            n, kind = struct.unpack("!I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + n]
            at += 12 + n
            if kind == b"IHDR":
                width, height, depth, color, _, _, interlace = struct.unpack("!IIBBBBB", body)
                if depth != 8 or color not in (2, 6) or interlace:
                    raise ValueError("only 8-bit RGB or RGBA, not interlaced")
                channels = 3 if color == 2 else 4
            elif kind == b"IDAT":
                idat += body
            elif kind == b"IEND":
                break
        raw = zlib.decompress(idat)
        stride = width * channels
        rows, prev, pos = [], bytearray(stride), 0
        for _ in range(height):
            kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
            pos += 1 + stride
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 2:
                    line[i] = (line[i] + b) & 255
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
            prev = line
        return Picture(width, height, rows)

    def box(self, x0, y0, x1, y1):
        """The pixels of a box given in fractions of the picture (left, top, right, bottom)."""
        xa, xb = int(x0 * self.width), max(int(x0 * self.width) + 1, int(x1 * self.width))
        ya, yb = int(y0 * self.height), max(int(y0 * self.height) + 1, int(y1 * self.height))
        return [self.rgb[y][x] for y in range(ya, min(yb, self.height)) for x in range(xa, min(xb, self.width))]

    def mean(self, x0, y0, x1, y1):
        px = self.box(x0, y0, x1, y1)
        return tuple(sum(p[i] for p in px) / len(px) for i in range(3))

    def share(self, x0, y0, x1, y1, test):
        """The share of the box's pixels for which test((r, g, b)) holds."""
        px = self.box(x0, y0, x1, y1)
        return sum(1 for p in px if test(p)) / len(px)

    def difference(self, other, x0, y0, x1, y1):
        """Mean absolute difference of two pictures over a box, 0 to 1."""
        a, b = self.box(x0, y0, x1, y1), other.box(x0, y0, x1, y1)
        return sum(abs(p[i] - q[i]) for p, q in zip(a, b) for i in range(3)) / (3 * 255 * len(a))
