#!/usr/bin/env python3
"""Draws the interface pictures (calendar, clock, globe, key, call-rule editor parts) as PNG
files, plus the Qt resource collection that names them. Usage: make_interface_pictures.py OUTDIR"""
import math
import os
import struct
import sys
import zlib


def png_bytes(width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def render(width, height, shade, samples=4):
    """shade(x, y) -> (r, g, b, a) or None for transparent, at sub-pixel positions; averaged."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    c = shade(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                    if c is None:
                        continue
                    a = c[3] / 255.0
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(v / acc[3])) for v in acc[:3]) + (int(round(alpha * 255)),))
        rows.append(row)
    return rows


def inside_rect(x, y, l, t, r, b):
    return l <= x < r and t <= y < b


def dist_to_segment(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def calendar(s):
    def shade(x, y):
        u, v = x / s, y / s
        if not inside_rect(u, v, 0.06, 0.1, 0.94, 0.94):
            return None
        if not inside_rect(u, v, 0.09, 0.13, 0.91, 0.91):
            return (90, 90, 90, 255)
        if v < 0.32:
            return (200, 40, 40, 255)
        cx, cy = int((u - 0.12) / 0.11), int((v - 0.36) / 0.11)
        if 0 <= cx < 7 and 0 <= cy < 5 and (u - 0.12) % 0.11 < 0.07 and (v - 0.36) % 0.11 < 0.07:
            return (70, 110, 180, 255) if (cx, cy) == (3, 2) else (170, 170, 170, 255)
        return (250, 250, 250, 255)
    return render(s, s, shade)


def clock(s):
    c = s / 2.0

    def shade(x, y):
        d = math.hypot(x - c, y - c) / c
        if d > 0.95:
            return None
        if d > 0.85:
            return (60, 60, 80, 255)
        if dist_to_segment(x, y, c, c, c, c - 0.55 * c) < 0.06 * c:
            return (20, 20, 20, 255)
        if dist_to_segment(x, y, c, c, c + 0.4 * c, c + 0.15 * c) < 0.08 * c:
            return (20, 20, 20, 255)
        ang = math.atan2(y - c, x - c)
        if d > 0.7 and abs((ang / (math.pi / 6)) - round(ang / (math.pi / 6))) < 0.08:
            return (60, 60, 80, 255)
        return (250, 250, 245, 255)
    return render(s, s, shade)


def earth(s):
    c = s / 2.0

    def shade(x, y):
        u, v = (x - c) / c, (y - c) / c
        d = math.hypot(u, v)
        if d > 0.94:
            return None
        land = math.sin(3.1 * u + 1.3) * math.cos(2.7 * v - 0.4) + 0.5 * math.sin(5.3 * v + 2 * u)
        light = 1.0 - 0.35 * max(0.0, d - 0.2)
        base = (60, 150, 60) if land > 0.35 else (40, 100, 210)
        return tuple(int(ch * light) for ch in base) + (255,)
    return render(s, s, shade)


def password_key(s):
    def shade(x, y):
        u, v = x / s, y / s
        ring = math.hypot(u - 0.28, v - 0.5)
        if 0.09 < ring < 0.2:
            return (210, 170, 40, 255)
        if inside_rect(u, v, 0.45, 0.45, 0.93, 0.56):
            return (210, 170, 40, 255)
        if inside_rect(u, v, 0.72, 0.56, 0.79, 0.7) or inside_rect(u, v, 0.84, 0.56, 0.91, 0.74):
            return (210, 170, 40, 255)
        if 0.2 <= ring < 0.23 or (inside_rect(u, v, 0.44, 0.43, 0.95, 0.58)):
            return (120, 90, 10, 255)
        return None
    return render(s, s, shade)


def callrule_editor(s):
    def shade(x, y):
        u, v = x / s, y / s
        for l, t, r, b, col in ((0.08, 0.08, 0.52, 0.3, (70, 120, 200)), (0.48, 0.4, 0.92, 0.62, (80, 170, 90)),
                                (0.08, 0.7, 0.52, 0.92, (220, 140, 40))):
            if inside_rect(u, v, l, t, r, b):
                edge = not inside_rect(u, v, l + 0.03, t + 0.03, r - 0.03, b - 0.03)
                return (40, 40, 40, 255) if edge else col + (255,)
        if dist_to_segment(u, v, 0.3, 0.3, 0.6, 0.4) < 0.025 or dist_to_segment(u, v, 0.6, 0.62, 0.3, 0.7) < 0.025:
            return (40, 40, 40, 255)
        return None
    return render(s, s, shade)


def band(w, h, top, bottom):
    def shade(x, y):
        t = y / h
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
    return render(w, h, shade, samples=1)


PICTURES = [
    ("ID_INTF_IG_CALENDAR", 48, 48, lambda: calendar(48)),
    ("ID_INTF_IG_CLOCK", 48, 48, lambda: clock(48)),
    ("ID_INTF_IG_EARTH", 48, 48, lambda: earth(48)),
    ("ID_INTF_EARTH_SMALL", 16, 16, lambda: earth(16)),
    ("ID_INTF_PASSWORD_KEY", 32, 32, lambda: password_key(32)),
    ("ID_INTF_CALLRULE_EDIT", 48, 48, lambda: callrule_editor(48)),
    ("ID_INTF_CALLRULE_TOP", 32, 24, lambda: band(32, 24, (96, 128, 184), (150, 178, 220))),
    ("ID_INTF_CALLRULE_CLIENT", 32, 32, lambda: band(32, 32, (238, 242, 250), (238, 242, 250))),
    ("ID_INTF_CALLRULE_BOTTOM", 32, 24, lambda: band(32, 24, (150, 178, 220), (96, 128, 184))),
]


def write_if_changed(path, data):
    # An unchanged file keeps its time, so a configure with nothing changed rebuilds nothing.
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = []
    for name, w, h, draw in PICTURES:
        write_if_changed(os.path.join(out, name + ".png"), png_bytes(w, h, draw()))
        files.append(name)
    qrc = "<RCC>\n  <qresource prefix=\"/RC_DATA\">\n"
    for name in files:
        qrc += "    <file alias=\"%s\">%s.png</file>\n" % (name, name)
    qrc += "  </qresource>\n</RCC>\n"
    write_if_changed(os.path.join(out, "VelmInterfacePictures.qrc"), qrc.encode())


if __name__ == "__main__":
    main()
