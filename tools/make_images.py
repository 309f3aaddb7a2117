#!/usr/bin/env python3
"""Draws Sonvista's pictures and writes them into res/, beside the resource script.

    python3 tools/make_images.py

Standard library only. The output is byte-for-byte the same on every run and every machine:
no clocks, no randomness, and only arithmetic that IEEE 754 rounds exactly (+ - * / and sqrt;
squares are products, not pow()).

Writes:
    mainicon.ico     32x32, 16 colours: a page of text with a red seal bearing a music note
    document.ico     16x16 and 32x32, 32-bit with alpha: a plain page of text
    toolbar.bmp      96x32: open folder, waste basket, two pages of text (magenta = transparent)
    placeholder.bmp  16x16: skull and crossbones on yellow
    globe.bmp        16x16: a globe on magenta, for entries not looked for on disk
    hourglass.bmp    16x16: an hourglass on magenta, for entries still being checked
    relinked.bmp     16x16: a small green arrow in the bottom-left corner on magenta, the overlay
                     of entries whose files a find located elsewhere
    portrait.bmp     74x85 true colour: a drawn head-and-shoulders figure
    okglyph.bmp      18x18: green check mark (magenta = transparent)
"""

import os
import struct
from math import sqrt

RES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "res")

MAGENTA = (255, 0, 255)

# The standard VGA palette, in the order Windows uses for 16-colour bitmaps.
VGA = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 dark red
    (0x00, 0x80, 0x00),  # 2 dark green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 magenta
    (0x00, 0xFF, 0xFF),  # 14 cyan
    (0xFF, 0xFF, 0xFF),  # 15 white
]
BLACK, DKRED, SILVER, GREY, RED, BLUE, WHITE = 0, 1, 7, 8, 9, 12, 15


# ---------------------------------------------------------------------------------------------
# A pixel grid and a few ways to paint it. A "paint" is either a value or a function (x, y) ->
# value, which is how the gradients are made. Shapes cover a pixel when the pixel's centre is
# inside them, so edges are hard: what lies on magenta must not blend into it.


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, paint):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = paint(x, y) if callable(paint) else paint

    def fill_where(self, inside, paint):
        for y in range(self.h):
            for x in range(self.w):
                if inside(x + 0.5, y + 0.5):
                    self.put(x, y, paint)

    def shape(self, inside, paint, outline):
        """Fills a shape and rings it with a one-pixel outline just inside its edge."""
        cover = [[inside(x + 0.5, y + 0.5) for x in range(self.w)] for y in range(self.h)]

        def covered(x, y):
            return 0 <= x < self.w and 0 <= y < self.h and cover[y][x]

        for y in range(self.h):
            for x in range(self.w):
                if cover[y][x]:
                    sides = ((1, 0), (-1, 0), (0, 1), (0, -1))
                    edge = not all(covered(x + dx, y + dy) for dx, dy in sides)
                    self.put(x, y, outline if edge else paint)

    def rect(self, x0, y0, x1, y1, paint):
        """Fills the inclusive rectangle x0..x1, y0..y1."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, paint)

    def line(self, x0, y0, x1, y1, paint):
        """Bresenham line, both ends included."""
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, paint)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polygon(self, pts, paint, outline=None):
        self.fill_where(lambda x, y: inside_polygon(pts, x, y), paint)
        if outline is not None:
            self.polyline(pts + [pts[0]], outline)

    def polyline(self, pts, paint):
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            self.line(x0, y0, x1, y1, paint)

    def art(self, x0, y0, rows, key):
        """Copies a character drawing; characters missing from key leave the pixel alone."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in key:
                    self.put(x0 + dx, y0 + dy, key[ch])

    def blit(self, other, x0, y0):
        for y in range(other.h):
            for x in range(other.w):
                self.put(x0 + x, y0 + y, other.px[y][x])


def inside_polygon(pts, x, y):
    """Even-odd test of point x, y against a polygon whose vertices are pixel numbers: the
    vertices are moved to their pixels' centres, so a polygon with corners (2, 3) and (9, 3)
    covers pixels 2 to 9 of row 3, as its outline drawn with line() does."""
    inside = False
    n = len(pts)
    for i in range(n):
        (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % n]
        xa, ya, xb, yb = xa + 0.5, ya + 0.5, xb + 0.5, yb + 0.5
        if (ya > y) != (yb > y):
            xc = xa + (y - ya) * (xb - xa) / (yb - ya)
            if x < xc:
                inside = not inside
    return inside


def mix(c0, c1, t):
    """Blends two RGB colours; t = 0 gives c0, t = 1 gives c1 (t is clamped)."""
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return tuple(int(a + (b - a) * t + 0.5) for a, b in zip(c0, c1))


def vgrad(y0, y1, c0, c1):
    return lambda x, y: mix(c0, c1, (y - y0) / (y1 - y0))


def sq(v):
    return v * v


def in_ellipse(x, y, cx, cy, rx, ry):
    return sq((x - cx) / rx) + sq((y - cy) / ry) <= 1.0


def seg_dist(px, py, ax, ay, bx, by):
    """Distance from point p to the segment a-b."""
    vx, vy = bx - ax, by - ay
    t = ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    dx, dy = px - (ax + t * vx), py - (ay + t * vy)
    return sqrt(dx * dx + dy * dy)


# ---------------------------------------------------------------------------------------------
# File formats


def bmp24(c):
    """A bottom-up 24-bit BMP of an RGB canvas."""
    stride = (c.w * 3 + 3) & ~3
    bits = bytearray()
    for y in range(c.h - 1, -1, -1):
        row = bytearray()
        for r, g, b in c.px[y]:
            row += bytes((b, g, r))
        bits += row + bytes(stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset) + header + bits


def and_mask(c, transparent):
    """The 1-bit AND mask of an icon image, bottom-up, rows padded to 4 bytes."""
    stride = ((c.w + 31) // 32) * 4
    out = bytearray()
    for y in range(c.h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(c.w):
            if transparent(c.px[y][x]):
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def icon_image_4bpp(c):
    """Icon image data for a canvas of VGA indices (None = transparent)."""
    stride = ((c.w * 4 + 31) // 32) * 4
    xor = bytearray()
    for y in range(c.h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(c.w):
            v = c.px[y][x] or 0
            row[x // 2] |= v << (4 if x % 2 == 0 else 0)
        xor += row
    mask = and_mask(c, lambda v: v is None)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in VGA)
    header = struct.pack(
        "<IiiHHIIiiII", 40, c.w, 2 * c.h, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0
    )
    return (c.w, c.h, 16, 4), header + palette + bytes(xor) + mask


def icon_image_32bpp(c):
    """Icon image data for a canvas of RGBA tuples (alpha 0 = transparent)."""
    xor = bytearray()
    for y in range(c.h - 1, -1, -1):
        for r, g, b, a in c.px[y]:
            xor += bytes((b, g, r, a)) if a else bytes(4)
    mask = and_mask(c, lambda v: v[3] == 0)
    header = struct.pack(
        "<IiiHHIIiiII", 40, c.w, 2 * c.h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0
    )
    return (c.w, c.h, 0, 32), header + bytes(xor) + mask


def ico(images):
    """An .ico file of (entry fields, image data) pairs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (w, h, colours, bpp), data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


# ---------------------------------------------------------------------------------------------
# The application icon: a page of text with a red seal bearing a music note, 16 colours.


def page_outline(x0, y0, x1, y1, fold):
    """Corners of a page whose top-right corner is folded down by `fold` pixels."""
    return [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]


def draw_fold(c, x1, y0, fold, face, edge):
    """The turned-down corner: a triangle below-left of the diagonal."""
    c.polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], face)
    c.line(x1 - fold, y0, x1 - fold, y0 + fold, edge)
    c.line(x1 - fold, y0 + fold, x1, y0 + fold, edge)


def main_icon():
    c = Canvas(32, 32, None)
    x0, y0, x1, y1, fold = 3, 0, 24, 30, 7
    # shadow to the right and below the sheet
    c.line(x1 + 1, y0 + fold + 1, x1 + 1, y1 + 1, GREY)
    c.line(x0 + 1, y1 + 1, x1 + 1, y1 + 1, GREY)
    c.polygon(page_outline(x0, y0, x1, y1, fold), WHITE, outline=BLACK)
    draw_fold(c, x1, y0, fold, SILVER, BLACK)
    # lines of text: a heading, then body lines of varying length
    c.rect(6, 3, 14, 4, BLACK)
    for y, end in ((9, 21), (12, 19), (15, 21), (18, 14), (21, 12), (24, 11), (27, 13)):
        c.line(6, y, end, y, GREY if y % 2 else BLACK)
    # the seal: a dark red rim, a red band and a blue centre
    cx, cy = 23.5, 23.5
    for y in range(32):
        for x in range(32):
            d = sqrt(sq(x + 0.5 - cx) + sq(y + 0.5 - cy))
            if d <= 8.2:
                c.put(x, y, DKRED if d > 7.2 else RED if d > 6.0 else BLUE)
    # a pair of beamed quavers in white on the blue centre
    c.art(
        19, 19,
        [
            "...WWWWWW",
            "...WWWWWW",
            "...W....W",
            "...W....W",
            "...W....W",
            ".WWW..WWW",
            "WWWW.WWWW",
            "WWW..WWW.",
        ],
        {"W": WHITE},
    )
    return c


# ---------------------------------------------------------------------------------------------
# The generic document icon, 32-bit with alpha.

DOC_EDGE = (96, 104, 120, 255)
DOC_TEXT = (150, 160, 180, 255)
DOC_FOLD = (214, 222, 232, 255)


def document_icon(size):
    c = Canvas(size, size, (0, 0, 0, 0))
    if size == 32:
        x0, y0, x1, y1, fold = 5, 1, 25, 29, 7
        lines = [(8, 16, 9), (8, 22, 12), (8, 20, 15), (8, 22, 18), (8, 17, 21), (8, 21, 24)]
    else:
        x0, y0, x1, y1, fold = 2, 0, 12, 14, 4
        lines = [(4, 7, 4), (4, 10, 6), (4, 9, 8), (4, 10, 10)]
    shadow = (0, 0, 0, 64)
    c.line(x1 + 1, y0 + fold + 1, x1 + 1, y1 + 1, shadow)
    c.line(x0 + 1, y1 + 1, x1, y1 + 1, shadow)
    paper = vgrad(y0, y1, (255, 255, 255), (226, 232, 240))
    c.polygon(
        page_outline(x0, y0, x1, y1, fold), lambda x, y: paper(x, y) + (255,), outline=DOC_EDGE
    )
    draw_fold(c, x1, y0, fold, DOC_FOLD, DOC_EDGE)
    for xa, xb, y in lines:
        c.line(xa, y, xb, y, DOC_TEXT)
    return c


# ---------------------------------------------------------------------------------------------
# Toolbar strip: three 32x32 images side by side on magenta.

OUTLINE = (0, 0, 0)


def open_folder():
    c = Canvas(32, 32, MAGENTA)
    # back of the folder with its tab
    back = [(1, 6), (9, 6), (11, 8), (25, 8), (25, 27), (1, 27)]
    c.polygon(back, vgrad(6, 27, (236, 196, 60), (176, 128, 16)), outline=OUTLINE)
    # a sheet of paper inside
    c.polygon([(5, 11), (22, 11), (22, 20), (5, 20)], (255, 255, 255), outline=(112, 112, 112))
    for y in (13, 15, 17):
        c.line(7, y, 19, y, (150, 150, 150))
    # the front flap, swung open towards the viewer
    flap = [(1, 27), (7, 15), (30, 15), (25, 27)]
    c.polygon(flap, vgrad(15, 27, (255, 244, 150), (236, 184, 20)), outline=OUTLINE)
    c.line(8, 16, 28, 16, (255, 252, 210))  # light catching the flap's upper edge
    return c


def waste_basket():
    c = Canvas(32, 32, MAGENTA)
    top, bottom, cx = 6.0, 30.0, 16.0

    def half_width(y):
        return 11.5 - 3.5 * (y - top) / (bottom - top)

    def body(x, y):
        return top <= y <= bottom and abs(x - cx) <= half_width(y)

    def metal(x, y):
        # a cylinder lit from the left: brightest a third of the way across, dark at the right;
        # five ribs run down it, converging with the sides
        u = (x + 0.5 - cx) / half_width(y + 0.5)
        colour = mix((236, 240, 244), (84, 92, 104), abs(u + 0.35) / 1.35)
        for k in (-2, -1, 0, 1, 2):
            if abs(u - k / 3) * half_width(y + 0.5) < 0.5:
                return mix(colour, (60, 66, 76), 0.45)
        return colour

    c.shape(body, metal, OUTLINE)
    # the rim, and the dark opening inside it
    c.shape(lambda x, y: in_ellipse(x, y, cx, 6.5, 13.0, 4.6), (206, 212, 220), OUTLINE)
    inside = vgrad(4, 9, (36, 40, 48), (96, 102, 114))
    c.shape(lambda x, y: in_ellipse(x, y, cx, 7.0, 10.0, 2.6), inside, (140, 146, 156))
    return c


def text_page(c, x0, y0, x1, y1, fold):
    c.polygon(
        page_outline(x0, y0, x1, y1, fold), vgrad(y0, y1, (255, 255, 255), (222, 228, 238)),
        outline=OUTLINE,
    )
    draw_fold(c, x1, y0, fold, (192, 192, 192), OUTLINE)
    for i, y in enumerate(range(y0 + 4, y1 - 1, 3)):
        end = x1 - 3 - (fold if y < y0 + fold else 0) - (i * 5) % 7
        c.line(x0 + 3, y, end, y, (0, 0, 128) if i == 0 else (128, 128, 128))


def two_pages():
    c = Canvas(32, 32, MAGENTA)
    text_page(c, 2, 1, 19, 23, 5)
    text_page(c, 11, 8, 29, 30, 5)
    return c


def toolbar():
    strip = Canvas(96, 32, MAGENTA)
    for i, image in enumerate((open_folder(), waste_basket(), two_pages())):
        strip.blit(image, 32 * i, 0)
    return strip


# ---------------------------------------------------------------------------------------------
# The placeholder for missing files: skull and crossbones on yellow.


def placeholder():
    c = Canvas(16, 16, (255, 255, 0))
    c.art(
        0, 0,
        [
            ".KK..........KK.",
            "KWWK..KKKK..KWWK",
            "KWWWKKWWWWKKWWWK",
            ".KWWKWWWWWWKWWK.",
            "..KKWWWWWWWWKK..",
            "...KWKKWWKKWK...",
            "...KWKKWWKKWK...",
            "...KWWWKKWWWK...",
            "....KWWWWWWK....",
            ".....KWKWKWK....",
            "..KK.KKKKKKK.KK.",
            ".KWWKK.....KKWWK",
            "KWWWWWKK.KKWWWWK",
            ".KWKK..KWKWKKWK.",
            "..K......K...K..",
            "................",
        ],
        {"K": (0, 0, 0), "W": (255, 255, 255)},
    )
    return c


# ---------------------------------------------------------------------------------------------
# Entries that are not looked for on disk (streams, other machines' paths, devices): a globe
# on magenta, the list's transparent colour.


def globe():
    c = Canvas(16, 16, MAGENTA)
    c.art(
        0, 0,
        [
            "................",
            ".....KKKKKK.....",
            "...KKBBGGBBKK...",
            "..KBBGGGGBBBBK..",
            "..KBGGGGGBBGGK..",
            ".KBBBGGGBBBGGGK.",
            ".KBBBBGGBBBGGGK.",
            ".KBBBBGGGBBBGBK.",
            ".KBBBBBGGBBBBBK.",
            ".KBBBBBGGBBBBBK.",
            ".KBBBBGGBBBGBBK.",
            "..KBBBGBBBGGBK..",
            "..KBBBBBBBBBBK..",
            "...KKBBBBBBKK...",
            ".....KKKKKK.....",
            "................",
        ],
        {"K": (0, 40, 110), "B": (40, 110, 230), "G": (40, 170, 60)},
    )
    return c


# Entries whose check is still to come (or was stopped): an hourglass with sand in both halves.


def hourglass():
    c = Canvas(16, 16, MAGENTA)
    c.art(
        0, 0,
        [
            "................",
            "...WWWWWWWWWW...",
            "....K......K....",
            "....K......K....",
            ".....KSSSSK.....",
            "......KSSK......",
            ".......KK.......",
            ".......KK.......",
            "......K.SK......",
            ".....K..S.K.....",
            "....K..SSS.K....",
            "....K.SSSSSK....",
            "....KSSSSSSK....",
            "...WWWWWWWWWW...",
            "................",
            "................",
        ],
        {"K": (60, 60, 70), "W": (140, 90, 40), "S": (220, 170, 60)},
    )
    return c


# Entries whose files a find located in another folder: an overlay drawn over the type's icon,
# a small arrow pointing up and right in the bottom-left corner, the rest magenta.


def relinked():
    c = Canvas(16, 16, MAGENTA)
    c.art(
        0, 8,
        [
            "..KKKKK.",
            "..KGGGK.",
            "...KGGK.",
            "..KGKGK.",
            ".KGK.KK.",
            "KGK.....",
            "KK......",
            "........",
        ],
        {"K": (0, 70, 0), "G": (60, 200, 60)},
    )
    return c


# ---------------------------------------------------------------------------------------------
# The OK button's check mark on magenta.


def ok_glyph():
    c = Canvas(18, 18, MAGENTA)
    stroke = [(3.0, 9.0), (7.0, 13.5), (15.0, 3.5)]

    def dist(x, y):
        return min(seg_dist(x, y, *stroke[0], *stroke[1]), seg_dist(x, y, *stroke[1], *stroke[2]))

    c.fill_where(lambda x, y: dist(x, y) <= 2.4, (0, 96, 0))
    c.fill_where(lambda x, y: dist(x, y) <= 1.45, vgrad(3, 15, (96, 224, 64), (0, 160, 0)))
    return c


# ---------------------------------------------------------------------------------------------
# The Author dialog's picture: a drawn head-and-shoulders figure, supersampled.


def clamp01(t):
    return 0.0 if t < 0 else 1.0 if t > 1 else t


def shade(colour, f):
    """Scales a colour's brightness by f (f > 1 lightens towards white)."""
    if f <= 1:
        return tuple(v * f for v in colour)
    return tuple(v + (255 - v) * (f - 1) for v in colour)


def lerp(c0, c1, t):
    t = clamp01(t)
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


SKIN = (238, 196, 160)
HAIR = (92, 58, 34)
JACKET = (56, 82, 120)
SHIRT = (236, 240, 246)
IRIS = (70, 110, 90)
TIE = (150, 36, 48)


def head_half_width(y):
    """Half-width of the face at height y: round at the top, narrowing to the chin."""
    cy, ry, rx = 36.0, 21.0, 15.5
    v = (y - cy) / ry
    if abs(v) > 1:
        return -1.0
    w = rx * sqrt(1 - v * v)
    if v > 0:
        w *= 1 - 0.22 * v * v
    return w


def in_head(x, y):
    return abs(x - 37) <= head_half_width(y)


def skin_at(x, y, base=SKIN):
    # light from the upper left; darker towards the edges of the face
    w = head_half_width(y)
    u = (x - 37) / w if w > 0 else 1.0
    f = 1.06 - 0.10 * u - 0.14 * u * u - 0.004 * (y - 30)
    return shade(base, f)


def portrait_sample(x, y):
    # features on the face, top to bottom of the stack
    if in_head(x, y):
        # hair covers the top of the head down to a fringe that dips on the left
        fringe = 23.5 + 0.010 * sq(x - 44) + (3.0 if x < 33 else 0.0) * clamp01((33 - x) / 6)
        if y < fringe or (abs(x - 37) > 13.2 and y < 38):
            return shade(HAIR, 1.25 - 0.012 * (y - 14) - 0.008 * (x - 26))
        for ex in (30.5, 43.5):
            # eyebrows
            if abs(x - ex) <= 3.6 and abs(y - (30.2 + 0.05 * sq(x - ex))) <= 0.75:
                return shade(HAIR, 0.8)
            # eyes: white, iris, pupil, and a glint
            if in_ellipse(x, y, ex, 34.5, 3.1, 1.6):
                d = sqrt(sq(x - ex) + sq(y - 34.5))
                if d <= 0.55 and x < ex and y < 34.5:
                    return (255, 255, 255)
                if d <= 0.7:
                    return (20, 20, 24)
                if d <= 1.5:
                    return IRIS
                return (246, 246, 242)
            if in_ellipse(x, y, ex, 34.0, 3.6, 2.2) and y < 34.5:
                return shade(skin_at(x, y), 0.78)  # upper lid
        # nose: a shadow along its right side and at the nostrils
        if 35 < y < 43 and 0 <= x - (38.2 + 0.15 * (y - 35)) <= 1.0:
            return shade(skin_at(x, y), 0.86)
        if in_ellipse(x, y, 37.3, 43.2, 3.0, 1.0):
            return shade(skin_at(x, y), 0.80 if abs(x - 37.3) > 1.0 else 0.92)
        # mouth: a smiling curve with a fuller lower lip
        m = 48.8 - 0.04 * sq(x - 37)
        if abs(x - 37) <= 5.5:
            if 0 <= m - y <= 0.9:
                return (150, 70, 70)
            if 0 < y - m <= 1.6 - 0.05 * sq(x - 37):
                return (196, 110, 100)
        # cheeks take a little colour
        for cx in (28.0, 46.0):
            d = sqrt(sq(x - cx) + sq(y - 41.0))
            if d < 4.5:
                return lerp(skin_at(x, y), (232, 150, 130), 0.35 * (1 - d / 4.5))
        return skin_at(x, y)
    # ears
    for ex, sgn in ((21.5, -1), (52.5, 1)):
        if in_ellipse(x, y, ex, 37.5, 2.6, 4.8):
            return shade(SKIN, 0.90 - 0.05 * sgn)
    # hair behind the head, a little wider than the face
    if in_ellipse(x, y, 37, 32, 17.8, 19.0) and y < 38:
        return shade(HAIR, 1.0 - 0.01 * (y - 14))
    ax = abs(x - 37)
    # tie knot at the throat
    if 62.5 <= y <= 66 and ax <= 2.4 - 0.25 * (y - 62.5):
        return shade(TIE, 1.15 - 0.03 * (y - 62.5))
    # neck, shadowed under the chin
    if 48 <= y <= 64 and ax <= 7.0:
        return shade(SKIN, 0.72 + 0.012 * (y - 52) - 0.008 * (x - 37))
    # shoulders: a wide rounded mass; the jacket opens in a V over the shirt and tie
    if in_ellipse(x, y, 37, 97, 38, 36):
        opening = (84 - y) * 0.48
        if ax <= opening:
            if y > 66 and ax <= 1.3 + 0.1 * (y - 66):
                return shade(TIE, 1.0 - 0.01 * (y - 66) - 0.04 * (x - 37))
            return shade(SHIRT, 0.98 - 0.006 * (y - 60) - 0.01 * (x - 37))
        u = (x - 37) / 38
        f = 1.1 - 0.25 * u - 0.25 * u * u - 0.004 * (y - 62)
        if ax <= opening + 1.3:
            f *= 0.72  # the lapels' edges
        return shade(JACKET, f)
    # backdrop: light above, deeper below, a soft glow behind the head
    d = sqrt(sq(x - 37) + sq(y - 34))
    base = lerp((196, 218, 238), (92, 130, 176), y / 85)
    return lerp(base, (236, 244, 250), 0.5 * clamp01(1 - d / 40))


def portrait():
    n = 4  # samples per pixel along each axis
    c = Canvas(74, 85, (0, 0, 0))
    for py in range(85):
        for px in range(74):
            acc = [0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    s = portrait_sample(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    for i in range(3):
                        acc[i] += s[i]
            c.px[py][px] = tuple(min(255, max(0, int(v / (n * n) + 0.5))) for v in acc)
    return c


# ---------------------------------------------------------------------------------------------


def main():
    outputs = {
        "mainicon.ico": ico([icon_image_4bpp(main_icon())]),
        "document.ico": ico([icon_image_32bpp(document_icon(n)) for n in (16, 32)]),
        "toolbar.bmp": bmp24(toolbar()),
        "placeholder.bmp": bmp24(placeholder()),
        "globe.bmp": bmp24(globe()),
        "hourglass.bmp": bmp24(hourglass()),
        "relinked.bmp": bmp24(relinked()),
        "portrait.bmp": bmp24(portrait()),
        "okglyph.bmp": bmp24(ok_glyph()),
    }
    for name, data in outputs.items():
        with open(os.path.join(RES, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
