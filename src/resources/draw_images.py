#!/usr/bin/env python3
"""Draws the toolbar images, the program icon and the template file icon of Corvane as PNG files.

Run it from this folder after changing a drawing. The toolbar images and the smaller program icons
are compiled into the program through resources.qrc; the program icon and the template file icon
at every size are installed into the hicolor icon theme (src/resources/CMakeLists.txt). Needs
nothing beyond the Python standard library.
"""
import math
import struct
import zlib

SAMPLES = 8  # supersamples per pixel along each axis, fewer for large images


def hex_colour(text, alpha=255):
    text = text.lstrip('#')
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0) for _ in range(width)] for _ in range(height)]

    def fill(self, inside, colour):
        """Paints colour wherever inside(x, y) holds, weighted by pixel coverage."""
        samples = SAMPLES if self.width <= 48 else 3
        r, g, b, a = colour
        a /= 255.0
        for py in range(self.height):
            for px in range(self.width):
                hits = 0
                for sy in range(samples):
                    y = py + (sy + 0.5) / samples
                    for sx in range(samples):
                        x = px + (sx + 0.5) / samples
                        if inside(x, y):
                            hits += 1
                if hits == 0:
                    continue
                cover = a * hits / (samples * samples)
                dr, dg, db, da = self.pixels[py][px]
                out_a = cover + da * (1 - cover)
                if out_a <= 0:
                    continue
                mix = lambda s, d: (s * cover + d * da * (1 - cover)) / out_a
                self.pixels[py][px] = (mix(r, dr), mix(g, dg), mix(b, db), out_a)

    def fill_gradient(self, inside, top, bottom):
        for py in range(self.height):
            t = py / max(1, self.height - 1)
            colour = tuple(top[i] * (1 - t) + bottom[i] * t for i in range(4))
            row_inside = lambda x, y, py=py: py <= y < py + 1 and inside(x, y)
            self.fill(row_inside, colour)

    def save(self, path):
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes((round(r), round(g), round(b), round(a * 255)))
        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack('>IIBBBBB', self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, 'wb') as out:
            out.write(b'\x89PNG\r\n\x1a\n')
            out.write(chunk(b'IHDR', header))
            out.write(chunk(b'IDAT', zlib.compress(bytes(raw), 9)))
            out.write(chunk(b'IEND', b''))


# Shapes: functions of a point that say whether it lies inside.

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def round_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, radius, width, start=None, end=None):
    """A circle's outline; start and end limit it to an arc (degrees, counter-clockwise from +x, y up)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - radius) > width / 2:
            return False
        if start is None:
            return True
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        s, e = start % 360, end % 360
        return s <= angle <= e if s <= e else angle >= s or angle <= e
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def line(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        t = 0 if length2 == 0 else max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / length2))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2
    return inside


def outline(points, width):
    segments = [line(*points[i], *points[(i + 1) % len(points)], width) for i in range(len(points))]
    return lambda x, y: any(s(x, y) for s in segments)


def framed_polygon(canvas, points, fill, edge, width=1.0):
    canvas.fill(polygon(points), fill)
    canvas.fill(outline(points, width), edge)


def box(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


INK = hex_colour('3c3c3c')
PAPER = hex_colour('ffffff')
TEXT_LINE = hex_colour('9aa4b0')


def page_lines(canvas, x0, x1, ys):
    for y in ys:
        canvas.fill(rect(x0, y - 0.5, x1, y + 0.5), TEXT_LINE)


def draw_new(c):
    page = [(3.5, 1.5), (9.5, 1.5), (12.5, 4.5), (12.5, 13.5), (3.5, 13.5)]
    framed_polygon(c, page, PAPER, INK)
    framed_polygon(c, [(9.5, 1.5), (9.5, 4.5), (12.5, 4.5)], hex_colour('d8dde3'), INK)


def draw_open(c):
    edge = hex_colour('8a6418')
    framed_polygon(c, [(1.5, 3.5), (5.5, 3.5), (6.5, 4.5), (12.5, 4.5), (12.5, 12.5), (1.5, 12.5)],
                   hex_colour('e2ac3c'), edge)
    framed_polygon(c, [(4.0, 7.5), (15.0, 7.5), (12.5, 12.5), (1.5, 12.5)], hex_colour('f9d877'), edge)


def draw_save(c):
    c.fill(round_rect(1, 1, 14, 14, 1.5), hex_colour('1d3f7a'))
    c.fill(round_rect(2, 2, 13, 13, 1.0), hex_colour('3b74c9'))
    c.fill(rect(4, 2, 11, 7), PAPER)
    page_lines(c, 5, 10, [4])
    c.fill(rect(4.5, 9, 10.5, 13), hex_colour('d5dbe2'))
    c.fill(rect(8, 10, 9.5, 12.5), hex_colour('1d3f7a'))


def draw_cut(c):
    blade = hex_colour('5a6470')
    c.fill(line(5.6, 9.0, 10.2, 1.2, 1.5), blade)
    c.fill(line(9.4, 9.0, 4.8, 1.2, 1.5), blade)
    c.fill(circle(7.5, 8.2, 0.8), INK)
    handle = hex_colour('c8302c')
    c.fill(ring(4.6, 11.4, 2.1, 1.4), handle)
    c.fill(ring(10.4, 11.4, 2.1, 1.4), handle)


def draw_turn_arrow(c, mirrored):
    """A half turn over the top with its head at one end, pointing down: undo's head on the left."""
    flip = (lambda x: 15.0 - x) if mirrored else (lambda x: x)
    arrow = hex_colour('2f6fb7')
    c.fill(lambda x, y: ring(8.5, 9.0, 4.2, 1.8, 0, 180)(flip(x), y), arrow)
    head = polygon([(1.2, 8.2), (7.4, 8.2), (4.3, 12.6)])
    c.fill(lambda x, y: head(flip(x), y), arrow)
    c.fill(lambda x, y: rect(11.8, 9.0, 13.6, 11.0)(flip(x), y), arrow)


def draw_undo(c):
    draw_turn_arrow(c, False)


def draw_redo(c):
    draw_turn_arrow(c, True)


def draw_copy(c):
    framed_polygon(c, box(1.5, 1.5, 8.5, 10.5), PAPER, hex_colour('7a828c'))
    page_lines(c, 3, 7, [4, 6])
    framed_polygon(c, box(6.5, 4.5, 13.5, 13.5), PAPER, INK)
    page_lines(c, 8, 12, [7, 9, 11])


def draw_paste(c):
    c.fill(round_rect(1, 2, 11, 14, 1.2), hex_colour('6e4618'))
    c.fill(round_rect(2, 3, 10, 13, 0.8), hex_colour('c28a46'))
    c.fill(round_rect(3.5, 1, 8.5, 4.5, 1.0), hex_colour('5a6470'))
    c.fill(rect(4.5, 2, 7.5, 3.5), hex_colour('b8c0c8'))
    framed_polygon(c, box(6.5, 5.5, 14.5, 14.0), PAPER, INK)
    page_lines(c, 8, 13, [8, 10, 12])


def draw_print(c):
    framed_polygon(c, box(4.5, 1.5, 11.5, 6.5), PAPER, INK)
    c.fill(round_rect(1, 6, 15, 12, 1.2), hex_colour('4a4f56'))
    c.fill(round_rect(2, 7, 14, 11, 0.8), hex_colour('c9ced4'))
    c.fill(circle(12.3, 8.6, 0.8), hex_colour('30a040'))
    framed_polygon(c, box(4.5, 10.5, 11.5, 14.0), PAPER, INK)
    page_lines(c, 6, 10, [12.5])


def draw_about(c):
    c.fill(circle(7.5, 7.5, 7.0), hex_colour('1a428a'))
    c.fill(circle(7.5, 7.5, 6.0), hex_colour('3a78d4'))
    white = PAPER
    c.fill(ring(7.5, 5.6, 2.1, 1.7, -50, 190), white)
    c.fill(line(8.9, 7.2, 7.6, 8.6, 1.7), white)
    c.fill(rect(6.75, 8.3, 8.45, 9.4), white)
    c.fill(circle(7.6, 11.4, 1.05), white)


def draw_program_icon(c):
    s = c.width
    tile = round_rect(0.5, 0.5, s - 0.5, s - 0.5, s * 0.18)
    c.fill_gradient(tile, hex_colour('3b8ee0'), hex_colour('123f7c'))
    ground = s * 0.84
    c.fill(lambda x, y: tile(x, y) and y > ground, hex_colour('3fa34d'))

    # A coaster track over two hills, the first one higher, on white supports.
    def track_y(x):
        t = x / s
        high = math.exp(-((t - 0.36) / 0.17) ** 2) * 0.48
        low = math.exp(-((t - 0.77) / 0.12) ** 2) * 0.26
        return ground - s * (0.12 + high + low)

    clip = lambda shape: (lambda x, y: tile(x, y) and shape(x, y))
    support = hex_colour('dce8f5')
    step = s / 7.0
    for i in range(1, 7):
        x = i * step
        c.fill(clip(line(x, track_y(x), x, ground, max(0.9, s * 0.03))), support)
    width = max(1.4, s * 0.085)
    points = [(s * 0.04 + i * (s * 0.92) / 24, 0) for i in range(25)]
    points = [(x, track_y(x)) for x, _ in points]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        c.fill(clip(line(x0, y0, x1, y1, width)), hex_colour('ffffff'))
    # the car just past the top of the first hill
    cx = s * 0.36
    cy = track_y(cx) - width * 0.5
    car = s * 0.1
    c.fill(round_rect(cx - car * 1.2, cy - car * 1.3, cx + car * 1.2, cy, car * 0.45), hex_colour('e23b2e'))


def draw_template_icon(c):
    """A page with a folded corner, for template files (.dax), carrying the program's coaster."""
    s = c.width
    fold = s * 0.28
    left, right, top, bottom = s * 0.14, s * 0.86, s * 0.04, s * 0.96
    edge = max(1.0, s / 32)
    page = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    framed_polygon(c, page, PAPER, hex_colour('4a5560'), edge)
    framed_polygon(c, [(right - fold, top), (right - fold, top + fold), (right, top + fold)],
                   hex_colour('d8dde3'), hex_colour('4a5560'), edge)
    # The coaster of the program icon in a band across the lower half of the page.
    band = round_rect(left + s * 0.08, s * 0.46, right - s * 0.08, bottom - s * 0.08, s * 0.06)
    c.fill_gradient(band, hex_colour('3b8ee0'), hex_colour('123f7c'))
    x0, x1 = left + s * 0.1, right - s * 0.1
    base = bottom - s * 0.14

    def track_y(x):
        t = (x - x0) / (x1 - x0)
        return base - s * (0.06 + math.exp(-((t - 0.38) / 0.22) ** 2) * 0.24)

    width = max(1.2, s * 0.07)
    points = [(x0 + i * (x1 - x0) / 16, 0) for i in range(17)]
    points = [(x, track_y(x)) for x, _ in points]
    for (xa, ya), (xb, yb) in zip(points, points[1:]):
        c.fill(lambda x, y, l=line(xa, ya, xb, yb, width): band(x, y) and l(x, y), PAPER)
    if s >= 32:
        page_lines(c, left + s * 0.1, right - fold - s * 0.04, [s * 0.16, s * 0.26, s * 0.36])


ICON_SIZES = (16, 32, 48, 64, 128, 256)

TOOLBAR = {
    'new': draw_new, 'open': draw_open, 'save': draw_save, 'cut': draw_cut,
    'copy': draw_copy, 'paste': draw_paste, 'print': draw_print, 'about': draw_about,
    'undo': draw_undo, 'redo': draw_redo,
}


def main():
    for name, draw in TOOLBAR.items():
        canvas = Canvas(16, 15)
        draw(canvas)
        canvas.save('toolbar/%s.png' % name)
    for size in ICON_SIZES:
        canvas = Canvas(size, size)
        draw_program_icon(canvas)
        canvas.save('icons/corvane-%d.png' % size)
        canvas = Canvas(size, size)
        draw_template_icon(canvas)
        canvas.save('icons/application-x-corvane-template-%d.png' % size)


if __name__ == '__main__':
    main()
