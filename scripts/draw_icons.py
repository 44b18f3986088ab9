#!/usr/bin/env python3
"""Draws the product's icons and writes them as .ico files.

    draw_icons.py OUTPUT.ico PICTURE [FORMAT]   one icon (see PICTURES and FORMATS below)
    draw_icons.py --sheet OUTPUT.png [PICTURE...]   pictures enlarged, for a look

Shapes are signed distance fields in pixel units; a pixel's coverage is
clamp(0.5 - distance), which anti-aliases edges without supersampling. Colours
are composited premultiplied, source over. Only the Python standard library is
used and nothing depends on the time or the machine's state, so the same
script gives the same bytes on every run (the 256-pixel PNG's deflate stream
is that of the zlib Python links).

Icons are 32-bit with alpha by default: a BGRA DIB with an AND mask per size,
and a PNG for 256 x 256 (as the shell stores its jumbo icons), smallest size
first. The other formats are the older kinds of icon, whose shape lies in the
AND mask alone: a pixel is opaque from half coverage on, and every size is a
DIB.
"""

import math
import struct
import sys
import zlib


# --- shapes ---------------------------------------------------------------

class Shape:
    """A region of the plane: distance(x, y) < 0 inside; bounds () -> box."""

    def __or__(self, other):
        return Union(self, other)


class Disc(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def distance(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r

    def bounds(self):
        return (self.cx - self.r, self.cy - self.r, self.cx + self.r, self.cy + self.r)


class Segment(Shape):
    """A stroke of half-width hw from (x0, y0) to (x1, y1) with round ends."""

    def __init__(self, x0, y0, x1, y1, hw):
        self.x0, self.y0, self.x1, self.y1, self.hw = x0, y0, x1, y1, hw
        self.dx, self.dy = x1 - x0, y1 - y0
        self.len2 = self.dx * self.dx + self.dy * self.dy or 1e-12

    def distance(self, x, y):
        px, py = x - self.x0, y - self.y0
        t = (px * self.dx + py * self.dy) / self.len2
        t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
        return math.hypot(px - t * self.dx, py - t * self.dy) - self.hw

    def bounds(self):
        return (min(self.x0, self.x1) - self.hw, min(self.y0, self.y1) - self.hw,
                max(self.x0, self.x1) + self.hw, max(self.y0, self.y1) + self.hw)


class Polygon(Shape):
    """A simple polygon, optionally with rounded corners of radius `round`."""

    def __init__(self, points, round=0.0):
        self.points = points
        self.round = round

    def distance(self, x, y):
        pts = self.points
        best = float("inf")
        inside = False
        j = len(pts) - 1
        for i in range(len(pts)):
            ax, ay = pts[j]
            bx, by = pts[i]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = (wx * ex + wy * ey) / (ex * ex + ey * ey)
            t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
            d = (wx - t * ex) ** 2 + (wy - t * ey) ** 2
            if d < best:
                best = d
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
            j = i
        d = math.sqrt(best)
        return (-d if inside else d) - self.round

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return (min(xs) - self.round, min(ys) - self.round,
                max(xs) + self.round, max(ys) + self.round)


class Arc(Shape):
    """A circular stroke of half-width hw with square-cut ends, from angle
    `start` (degrees, clockwise from +x on screen) over `sweep` degrees."""

    def __init__(self, cx, cy, r, hw, start, sweep):
        self.cx, self.cy, self.r, self.hw = cx, cy, r, hw
        self.start, self.sweep = start, sweep
        self.caps = [self._cap(start), self._cap(start + sweep)]

    def _cap(self, angle):
        c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        r0, r1 = self.r - self.hw, self.r + self.hw
        return Segment(self.cx + r0 * c, self.cy + r0 * s, self.cx + r1 * c, self.cy + r1 * s, 0.0)

    def distance(self, x, y):
        px, py = x - self.cx, y - self.cy
        angle = math.degrees(math.atan2(py, px))
        if (angle - self.start) % 360.0 <= self.sweep:
            return abs(math.hypot(px, py) - self.r) - self.hw
        return min(cap.distance(x, y) for cap in self.caps)

    def bounds(self):
        e = self.r + self.hw
        return (self.cx - e, self.cy - e, self.cx + e, self.cy + e)


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes

    def distance(self, x, y):
        return min(s.distance(x, y) for s in self.shapes)

    def bounds(self):
        boxes = [s.bounds() for s in self.shapes]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))


class Grown(Shape):
    """The shape widened by `by` on every side (an outline around it)."""

    def __init__(self, shape, by):
        self.shape, self.by = shape, by

    def distance(self, x, y):
        return self.shape.distance(x, y) - self.by

    def bounds(self):
        b = self.shape.bounds()
        return (b[0] - self.by, b[1] - self.by, b[2] + self.by, b[3] + self.by)


def Box(x0, y0, x1, y1):
    return Polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def Polyline(points, hw):
    return Union(*[Segment(a[0], a[1], b[0], b[1], hw) for a, b in zip(points, points[1:])])


# --- canvas ---------------------------------------------------------------

def rgba(text):
    """'RRGGBB' or 'RRGGBBAA' -> straight (r, g, b, a) in 0 ... 1."""
    if len(text) == 6:
        text += "FF"
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in range(0, 8, 2))


class Canvas:
    def __init__(self, size):
        self.size = size
        n = size * size
        # Premultiplied channels.
        self.r, self.g, self.b, self.a = [0.0] * n, [0.0] * n, [0.0] * n, [0.0] * n

    def fill(self, shape, colour):
        cr, cg, cb, ca = colour
        x0, y0, x1, y1 = shape.bounds()
        size = self.size
        xs = range(max(0, int(math.floor(x0 - 1))), min(size, int(math.ceil(x1 + 1))))
        ys = range(max(0, int(math.floor(y0 - 1))), min(size, int(math.ceil(y1 + 1))))
        r, g, b, a = self.r, self.g, self.b, self.a
        for y in ys:
            row = y * size
            for x in xs:
                coverage = 0.5 - shape.distance(x + 0.5, y + 0.5)
                if coverage <= 0.0:
                    continue
                k = ca * (1.0 if coverage >= 1.0 else coverage)
                i = row + x
                rest = 1.0 - k
                r[i] = cr * k + r[i] * rest
                g[i] = cg * k + g[i] * rest
                b[i] = cb * k + b[i] * rest
                a[i] = k + a[i] * rest

    def pixels(self):
        """Straight 8-bit (r, g, b, a) per pixel, rows top to bottom."""
        out = []
        for i in range(self.size * self.size):
            alpha = self.a[i]
            a8 = int(alpha * 255.0 + 0.5)
            if a8 == 0:
                out.append((0, 0, 0, 0))
                continue
            out.append(tuple(min(255, int(c / alpha * 255.0 + 0.5))
                             for c in (self.r[i], self.g[i], self.b[i])) + (a8,))
        return out


# --- pictures ---------------------------------------------------------------

WHITE = rgba("FFFFFF")
DONE_GREEN = rgba("1F9D55")
DONE_RIM = rgba("167A41")
SYNC_DARK = rgba("2C3E50")
SYNC_RIM = rgba("1B2733")
PENCIL_BODY = rgba("F2B632")
PENCIL_WOOD = rgba("F6DDB0")
PENCIL_LEAD = rgba("3A3A3A")
STRIKE_RED = rgba("D93025")
MENU_BLUE = rgba("1A73C8")
DEVICE_GREY = rgba("4A5560")
SCREEN_TINT = rgba("DDE7F0")
REMOVE_ORANGE = rgba("E8710A")


def badge_box(size):
    """The lower-left square (x, y, side) that an overlay draws into, so that
    most of the item's own icon stays visible."""
    side = {16: 11, 32: 18, 48: 25}.get(size, round(size * 0.47))
    return 0.0, float(size - side), float(side)


def badge_disc(canvas, x, y, side, face, rim):
    """A disc filling the square, ringed white so that it stands out on any
    icon; from 24 pixels on with a darker edge inside the white. Answers the
    radius inside the white."""
    c = side / 2
    halo = max(0.75, side * 0.05)
    canvas.fill(Disc(x + c, y + c, c), WHITE)
    if side >= 24:
        canvas.fill(Disc(x + c, y + c, c - halo), rim)
        canvas.fill(Disc(x + c, y + c, c - halo - side * 0.025), face)
    else:
        canvas.fill(Disc(x + c, y + c, c - halo), face)
    return c - halo


def sync_arrows(cx, cy, radius, stroke, head, gap):
    """Two arrows chasing each other clockwise round a circle; `gap` degrees
    stay open in front of each head, so that small sizes still read as two."""
    shapes = []
    for start in (200.0, 20.0):
        sweep = 180.0 - gap
        shapes.append(Arc(cx, cy, radius, stroke / 2, start, sweep))
        end = math.radians(start + sweep)
        # The head sits on the arc's end and points along the circle.
        ex, ey = cx + radius * math.cos(end), cy + radius * math.sin(end)
        tx, ty = -math.sin(end), math.cos(end)  # clockwise tangent
        nx, ny = math.cos(end), math.sin(end)   # outward normal
        back = head * 0.2
        shapes.append(Polygon([
            (ex + tx * head * 1.1, ey + ty * head * 1.1),
            (ex + nx * head - tx * back, ey + ny * head - ty * back),
            (ex - nx * head - tx * back, ey - ny * head - ty * back),
        ]))
    return Union(*shapes)


def draw_done(canvas):
    x, y, side = badge_box(canvas.size)
    badge_disc(canvas, x, y, side, DONE_GREEN, DONE_RIM)
    hw = max(0.8, side * 0.075)
    canvas.fill(Polyline([(x + side * 0.28, y + side * 0.52),
                          (x + side * 0.44, y + side * 0.68),
                          (x + side * 0.73, y + side * 0.36)], hw), WHITE)


def draw_sync_badge(canvas, x, y, side):
    """The dark synchronisation circle: white arrows on a dark disc."""
    inner = badge_disc(canvas, x, y, side, SYNC_DARK, SYNC_RIM)
    c = side / 2
    # Few pixels need thick strokes, big heads and wide gaps to stay two
    # arrows; large sizes take finer proportions.
    t = min(1.0, max(0.0, (side - 11.0) / 14.0))
    arrows = sync_arrows(x + c, y + c, inner * (0.56 + 0.02 * t), inner * (0.28 - 0.08 * t),
                         inner * (0.46 - 0.16 * t), 60.0 - 24.0 * t)
    canvas.fill(arrows, WHITE)


def draw_rw(canvas):
    draw_sync_badge(canvas, *badge_box(canvas.size))


def struck_pencil(canvas, tipx, tipy, length, halfwidth, halo):
    """A pencil pointing down-left with its tip at (tipx, tipy), struck out
    by a red line across it, each ringed white."""
    ux, uy = -math.sqrt(0.5), math.sqrt(0.5)  # from the back end to the tip
    nx, ny = -uy, ux
    ax, ay = tipx - ux * length, tipy - uy * length
    cone = length * 0.28
    sx, sy = tipx - ux * cone, tipy - uy * cone
    w = halfwidth
    body = Polygon([(ax + nx * w, ay + ny * w), (sx + nx * w, sy + ny * w),
                    (sx - nx * w, sy - ny * w), (ax - nx * w, ay - ny * w)], w * 0.15)
    wood = Polygon([(sx + nx * w, sy + ny * w), (tipx, tipy), (sx - nx * w, sy - ny * w)])
    k = 0.38
    lead = Polygon([(tipx - ux * cone * k + nx * w * k, tipy - uy * cone * k + ny * w * k),
                    (tipx, tipy),
                    (tipx - ux * cone * k - nx * w * k, tipy - uy * cone * k - ny * w * k)])
    canvas.fill(Grown(body | wood, halo), WHITE)
    canvas.fill(body, PENCIL_BODY)
    canvas.fill(wood, PENCIL_WOOD)
    canvas.fill(lead, PENCIL_LEAD)
    # The strike crosses the pencil's middle at right angles, well beyond its edges.
    mx, my = tipx - ux * length * 0.55, tipy - uy * length * 0.55
    reach = halfwidth * 2.8
    strike = Segment(mx - nx * reach, my - ny * reach, mx + nx * reach, my + ny * reach,
                     max(0.7, halfwidth * 0.55))
    canvas.fill(Grown(strike, halo), WHITE)
    canvas.fill(strike, STRIKE_RED)


def draw_ro(canvas):
    x, y, side = badge_box(canvas.size)
    draw_sync_badge(canvas, x, y, side)
    # The pencil leans out of the badge's upper right, its tip on the disc's edge.
    c = side / 2
    reach = c * 0.62
    struck_pencil(canvas, x + c + reach, y + c - reach, side * 0.85, max(1.3, side * 0.085),
                  max(0.75, side * 0.04))


def draw_menu_sync(canvas):
    s = canvas.size
    c = s / 2
    canvas.fill(sync_arrows(c, c, s * 0.3, max(1.5, s * 0.12), s * 0.2, 50.0), MENU_BLUE)


def device(canvas):
    """A monitor on a stand, laid out on a 16-pixel grid and snapped to whole
    pixels at every size so that its straight edges stay crisp."""
    k = canvas.size / 16.0

    def p(v):
        return float(round(v * k))

    w = max(1.0, float(round(k)))
    x0, y0, x1, y1 = p(0), p(2), p(14), p(12)
    canvas.fill(Box(x0, y0, x1, y1), DEVICE_GREY)
    canvas.fill(Box(x0 + w, y0 + w, x1 - w, y1 - w), SCREEN_TINT)
    canvas.fill(Box(p(6), y1, p(8), p(14) - w), DEVICE_GREY)
    canvas.fill(Box(p(3), p(14) - w, p(11), p(14)), DEVICE_GREY)
    return k


def draw_menu_remove(canvas):
    k = device(canvas)
    # An arrow out of the screen, over its frame to the upper right.
    tipx, tipy = 15.3 * k, 0.7 * k
    tailx, taily = 4.5 * k, 9.5 * k
    head, half = 5.0 * k, 3.3 * k
    ux, uy = tipx - tailx, tipy - taily
    length = math.hypot(ux, uy)
    ux, uy = ux / length, uy / length
    nx, ny = -uy, ux
    bx, by = tipx - ux * head, tipy - uy * head
    arrow = Segment(tailx, taily, bx, by, 1.0 * k) | Polygon([
        (tipx, tipy), (bx + nx * half, by + ny * half), (bx - nx * half, by - ny * half)])
    canvas.fill(Grown(arrow, max(1.0, k * 0.9)), WHITE)
    canvas.fill(arrow, REMOVE_ORANGE)


def draw_menu_destroy(canvas):
    k = device(canvas)
    # A cross over the device's lower right.
    cx, cy, r = 11.75 * k, 11.75 * k, 3.25 * k
    hw = 1.1 * k
    cross = Segment(cx - r, cy - r, cx + r, cy + r, hw) | Segment(cx - r, cy + r, cx + r, cy - r, hw)
    canvas.fill(Grown(cross, max(1.0, k * 0.9)), WHITE)
    canvas.fill(cross, STRIKE_RED)


def draw_solid(colour):
    def draw(canvas):
        canvas.fill(Box(0, 0, canvas.size, canvas.size), colour)
    return draw


def draw_tiles(first, second):
    """Square tiles of a quarter of the size, rounded down, edges on whole
    pixels (at odd sizes the last ones are cut by the edge): the tile in
    column i and row j is `first` when (i + j) % 3 is 0, `second` when it is
    1, and clear when it is 2."""
    def draw(canvas):
        t = canvas.size // 4
        count = -(-canvas.size // t)
        for j in range(count):
            for i in range(count):
                colour = (first, second, None)[(i + j) % 3]
                if colour:
                    canvas.fill(Box(i * t, j * t, (i + 1) * t, (j + 1) * t), colour)
    return draw


OVERLAY_SIZES = (16, 32, 48, 256)
MENU_SIZES = (16, 20, 24, 32)
SOLID_SIZES = (16, 32, 48)
# With the size of a menu check mark, which menu bitmaps take unscaled.
TILE_SIZES = (13, 16, 32, 48)

HEX_DIGITS = "0123456789abcdefABCDEF"

PICTURES = {
    "done": (draw_done, OVERLAY_SIZES),
    "ro": (draw_ro, OVERLAY_SIZES),
    "rw": (draw_rw, OVERLAY_SIZES),
    "menu_sync": (draw_menu_sync, MENU_SIZES),
    "menu_remove": (draw_menu_remove, MENU_SIZES),
    "menu_destroy": (draw_menu_destroy, MENU_SIZES),
}


def is_hex(text, length):
    return len(text) == length and all(c in HEX_DIGITS for c in text)


def picture(name):
    """(draw, sizes) of a picture name; solid-RRGGBBAA is one colour,
    tiles-RRGGBB-RRGGBB two opaque colours and clear tiles (draw_tiles)."""
    if name in PICTURES:
        return PICTURES[name]
    parts = name.split("-")
    if parts[0] == "solid" and len(parts) == 2 and is_hex(parts[1], 8):
        return draw_solid(rgba(parts[1])), SOLID_SIZES
    if parts[0] == "tiles" and len(parts) == 3 and all(is_hex(p, 6) for p in parts[1:]):
        return draw_tiles(rgba(parts[1]), rgba(parts[2])), TILE_SIZES
    raise SystemExit("draw_icons.py: unknown picture %r" % name)


def render(name, size):
    draw, _ = picture(name)
    canvas = Canvas(size)
    draw(canvas)
    return canvas.pixels()


# --- file formats -----------------------------------------------------------

def png_bytes(width, pixels):
    height = len(pixels) // width
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for p in pixels[y * width:(y + 1) * width]:
            raw.extend(p)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


# Format name -> bits per pixel and whether the colour pixels carry alpha.
FORMATS = {
    "argb": (32, True),    # the default: alpha in every pixel
    "rgb32": (32, False),  # 32 bits whose alpha bytes are all 0
    "rgb24": (24, False),
    "pal8": (8, False),    # a palette of 256 colours
    "pal4": (4, False),    # a palette of 16 colours
}


def masked(pixels):
    """The pixels of an icon without alpha: opaque from half coverage on,
    black where the mask makes them clear."""
    return [(r, g, b, 255) if a >= 128 else (0, 0, 0, 0) for r, g, b, a in pixels]


def palette_of(pixels, bits):
    """Black first, then every other colour in the order of first use; a
    picture with more colours than the palette holds is refused."""
    colours = [(0, 0, 0)]
    for r, g, b, _ in pixels:
        if (r, g, b) not in colours:
            colours.append((r, g, b))
    if len(colours) > 1 << bits:
        raise SystemExit("draw_icons.py: %d colours do not fit a palette of %d bits" % (len(colours), bits))
    return colours + [(0, 0, 0)] * ((1 << bits) - len(colours))


def dib_bytes(size, pixels, bits=32, alpha=True):
    """BITMAPINFOHEADER, the palette of a palette format, bottom-up colour rows
    and the AND mask (set where fully transparent), as an icon entry holds
    them."""
    if not alpha:
        pixels = masked(pixels)
    palette = palette_of(pixels, bits) if bits <= 8 else []
    index = {colour: i for i, colour in reversed(list(enumerate(palette)))}
    colour_stride = ((size * bits + 31) // 32) * 4
    mask_stride = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0,
                         (colour_stride + mask_stride) * size, 0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    colour = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = pixels[y * size:(y + 1) * size]
        line = bytearray()
        if bits == 32:
            for r, g, b, a in row:
                line.extend((b, g, r, a if alpha else 0))
        elif bits == 24:
            for r, g, b, _ in row:
                line.extend((b, g, r))
        else:
            per_byte = 8 // bits
            line = bytearray((size + per_byte - 1) // per_byte)
            for x, (r, g, b, _) in enumerate(row):
                shift = 8 - bits * (x % per_byte + 1)
                line[x // per_byte] |= index[(r, g, b)] << shift
        colour.extend(line + bytes(colour_stride - len(line)))
        bits_row = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits_row[x // 8] |= 0x80 >> (x % 8)
        mask.extend(bits_row)
    return header + table + bytes(colour) + bytes(mask)


def ico_bytes(name, form="argb"):
    if form not in FORMATS:
        raise SystemExit("draw_icons.py: unknown format %r" % form)
    bits, alpha = FORMATS[form]
    _, sizes = picture(name)
    images = []
    for size in sizes:
        pixels = render(name, size)
        if size >= 256 and form == "argb":
            images.append((size, png_bytes(size, pixels)))
        else:
            images.append((size, dib_bytes(size, pixels, bits, alpha)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    # The entry's colour count is that of a palette below 256 colours, else 0.
    colour_count = 1 << bits if bits < 8 else 0
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colour_count, 0, 1, bits, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return bytes(out)


# --- contact sheet ----------------------------------------------------------

def document_icon(size):
    """A plain page with a folded corner, only for judging overlays on the sheet."""
    canvas = Canvas(size)
    m = size * 0.12
    fold = size * 0.25
    page = Polygon([(m, size * 0.04), (size - m - fold, size * 0.04), (size - m, size * 0.04 + fold),
                    (size - m, size * 0.96), (m, size * 0.96)])
    canvas.fill(Grown(page, max(0.5, size * 0.02)), rgba("7A8590"))
    canvas.fill(page, rgba("FAFBFC"))
    for k in range(4):
        yy = size * (0.35 + 0.14 * k)
        canvas.fill(Segment(m + size * 0.1, yy, size - m - size * 0.1, yy, max(0.5, size * 0.02)),
                    rgba("B8C2CC"))
    return canvas.pixels()


def over(top, bottom):
    """Straight 8-bit `top` composited over straight 8-bit `bottom`."""
    ta = top[3] / 255.0
    ba = bottom[3] / 255.0
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    return tuple(int((top[i] * ta + bottom[i] * ba * (1 - ta)) / a + 0.5) for i in range(3)) + (
        int(a * 255 + 0.5),)


def write_sheet(path, names):
    """For each picture, one row per ground (light, dark, checked): every size
    enlarged without smoothing, then, for overlays, over a page icon enlarged
    and at real size."""
    zoom = {16: 8, 20: 6, 24: 5, 32: 4, 48: 3, 256: 1}
    grounds = [(240, 240, 240, 255), (40, 44, 52, 255), None]
    rows = []  # lists of (pixels, size, zoom, ground)
    for name in names:
        _, sizes = picture(name)
        plain = [(render(name, s), s) for s in sizes]
        on_page = []
        if name in ("done", "ro", "rw"):
            on_page = [([over(p, q) for p, q in zip(pixels, document_icon(s))], s)
                       for pixels, s in plain]
        for ground in grounds:
            row = [(pixels, s, zoom[s], ground) for pixels, s in plain]
            row += [(pixels, s, zoom[s], ground) for pixels, s in on_page]
            row += [(pixels, s, 1, ground) for pixels, s in on_page if s < 256]
            rows.append(row)
    pad = 8
    width = max(sum(s * z + pad for _, s, z, _ in row) for row in rows) + pad
    heights = [max(s * z for _, s, z, _ in row) + pad for row in rows]
    height = sum(heights) + pad
    sheet = [(255, 255, 255, 255)] * (width * height)
    oy = pad
    for row, h in zip(rows, heights):
        ox = pad
        for pixels, s, z, ground in row:
            for y in range(s * z):
                for x in range(s * z):
                    g = ground or ((204, 204, 204, 255) if (x // 8 + y // 8) % 2 else
                                   (255, 255, 255, 255))
                    sheet[(oy + y) * width + ox + x] = over(pixels[(y // z) * s + x // z], g)
            ox += s * z + pad
        oy += h
    with open(path, "wb") as f:
        f.write(png_bytes(width, sheet))


def main(argv):
    if len(argv) >= 3 and argv[1] == "--sheet":
        write_sheet(argv[2], argv[3:] or list(PICTURES) + ["solid-3366CC80"])
        return 0
    if len(argv) not in (3, 4):
        raise SystemExit(__doc__)
    data = ico_bytes(argv[2], *argv[3:])
    with open(argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
