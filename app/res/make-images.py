#!/usr/bin/env python3
"""Writes Raio.bmp (the convert button's glyph) and MAINICON.ico byte by byte."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def inside(polygon, x, y):
    """Even-odd test of the point (x, y) against the polygon."""
    result = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            result = not result
    return result


def raio():
    """13 x 17 lightning bolt, top right to bottom left: palette indexes, top row first."""
    black, grey, silver, yellow, white = range(5)
    width, height = 13, 17
    bolt = [(5, 0), (12, 0), (8.2, 6), (11.9, 6), (1.9, 17.4), (4.6, 9.5), (1, 9.5)]
    filled = [[inside(bolt, x + 0.5, y + 0.5) for x in range(width)] for y in range(height)]

    def solid(x, y):
        return 0 <= x < width and 0 <= y < height and filled[y][x]

    pixels = [[silver] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if filled[y][x]:
                around = ((1, 0), (-1, 0), (0, 1), (0, -1))
                edge = not all(solid(x + dx, y + dy) for dx, dy in around)
                pixels[y][x] = black if edge else (yellow if (x + y) % 2 else white)
            elif solid(x - 1, y):
                pixels[y][x] = grey  # the shadow on the bolt's right side
    assert pixels[height - 1][0] == silver, "the bottom-left pixel gives the transparent colour"
    palette = [(0, 0, 0), (128, 128, 128), (192, 192, 192), (255, 255, 0), (255, 255, 255)]
    return width, height, pixels, palette


def write_raio(path):
    width, height, pixels, palette = raio()
    stride = (width + 3) // 4 * 4
    rows = b"".join(bytes(row) + bytes(stride - width) for row in reversed(pixels))
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    colours += bytes(4 * (256 - len(palette)))
    offset = 14 + 40 + len(colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 3780, 3780, 256, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + colours + rows)


VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def icon():
    """32 x 32: a radio with its antenna sending waves, and below it the green arrow
    of the conversion. None marks a transparent pixel."""
    K, MAROON, GREEN, GREY, SILVER, LIME, YELLOW, WHITE = 0, 1, 2, 8, 7, 10, 11, 15
    size = 32
    p = [[None] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                p[y][x] = colour

    for i in range(8):  # the antenna, leaning right from the body's top
        p[8 - i][8 + i] = K
    for r, colour in ((3, YELLOW), (6, YELLOW)):  # waves from the antenna's tip
        for a in range(-r, r + 1):
            y, x = 1 + a, 15 + round((r * r - a * a) ** 0.5)
            if 0 <= y:
                p[y][x] = colour
    rect(2, 9, 29, 25, K)  # the body, outlined
    rect(3, 10, 28, 24, MAROON)
    rect(4, 11, 27, 12, SILVER)  # the tuning scale with its needle
    for x in range(5, 27, 3):
        p[11][x] = K
    p[11][18] = p[12][18] = YELLOW
    for y in range(14, 24):  # the speaker grille: a round of dots
        for x in range(4, 15):
            if (x - 9) ** 2 + (y - 18.5) ** 2 <= 26:
                p[y][x] = K if (x + y) % 2 else GREY
    rect(18, 15, 26, 23, SILVER)  # the dial
    rect(20, 17, 24, 21, WHITE)
    p[19][22] = p[18][23] = K
    rect(4, 28, 23, 29, GREEN)  # the arrow of the conversion
    for d in range(3):
        rect(24 + d, 26 + d, 24 + d, 31 - d, GREEN)
    rect(4, 29, 24, 29, LIME)
    return size, p


def write_icon(path):
    size, p = icon()
    xor_rows, and_rows = [], []
    for row in reversed(p):
        xor_rows.append(bytes(((row[x] or 0) << 4) | (row[x + 1] or 0) for x in range(0, size, 2)))
        bits = "".join("1" if c is None else "0" for c in row)
        and_rows.append(int(bits, 2).to_bytes(size // 8, "big"))
    xor_bits, and_bits = b"".join(xor_rows), b"".join(and_rows)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, len(xor_bits) + len(and_bits),
                       0, 0, 16, 0)
    image = info + colours + xor_bits + and_bits
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(header + entry + image)


if __name__ == "__main__":
    write_raio(os.path.join(HERE, "Raio.bmp"))
    write_icon(os.path.join(HERE, "MAINICON.ico"))
