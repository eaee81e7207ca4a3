#!/usr/bin/env python3
"""Draws the popup's pictures (type pictures per severity, close images, program icon) as PNG
files, plus the Qt resource collection that names them. Usage: make_pictures.py OUTDIR"""
import math
import os
import struct
import sys
import zlib

TYPES = ["callback", "chat", "fax", "logo", "im", "phone", "userrole", "vm"]
SEVERITIES = {"info": (70, 110, 160), "warn": (180, 130, 20), "error": (190, 60, 50)}


def png_bytes(width, height, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for px in row:
            raw += bytes(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def draw(size, shade):
    return [[shade(x + 0.5, y + 0.5) or (0, 0, 0, 0) for x in range(size)] for y in range(size)]


def type_picture(index, colour):
    # A ring with as many spokes as the type's number plus one, faint so text stays readable.
    def shade(x, y):
        cx, cy = x - 24, y - 24
        r = math.hypot(cx, cy)
        if 14 <= r <= 20:
            return colour + (110,)
        angle = (math.atan2(cy, cx) + math.pi) / (2 * math.pi) * (index + 1)
        if r < 14 and abs(angle - round(angle)) < 0.06:
            return colour + (90,)
        return None
    return draw(48, shade)


def close_image(colour):
    def shade(x, y):
        if not (2 <= x <= 14 and 2 <= y <= 14):
            return None
        if abs(x - y) < 1.4 or abs(x + y - 16) < 1.4:
            return colour + (255,)
        return None
    return draw(16, shade)


def program_icon():
    def shade(x, y):
        r = math.hypot(x - 16, y - 16)
        if r > 15:
            return None
        if abs(x - 16) < 3 and 7 < y < 20 or math.hypot(x - 16, y - 24) < 2.2:
            return (255, 255, 255, 255)
        return (200, 60, 50, 255)
    return draw(32, shade)


def main(out):
    os.makedirs(out, exist_ok=True)
    files = {}
    for i, t in enumerate(TYPES):
        for sev, colour in SEVERITIES.items():
            files["ntf_%s_%s.png" % (t, sev)] = png_bytes(48, 48, type_picture(i, colour))
    for sev, colour in SEVERITIES.items():
        files["ntf_close_btn_%s.png" % sev] = png_bytes(16, 16, close_image(colour))
    files["velmie32x32.png"] = png_bytes(32, 32, program_icon())
    for name, data in files.items():
        path = os.path.join(out, name)
        if not os.path.exists(path) or open(path, "rb").read() != data:
            with open(path, "wb") as f:
                f.write(data)
    qrc = "<RCC>\n  <qresource prefix=\"/\">\n" + "".join(
        "    <file>%s</file>\n" % n for n in sorted(files)) + "  </qresource>\n</RCC>\n"
    path = os.path.join(out, "CrashReporterPictures.qrc")
    if not os.path.exists(path) or open(path).read() != qrc:
        with open(path, "w") as f:
            f.write(qrc)


if __name__ == "__main__":
    main(sys.argv[1])
