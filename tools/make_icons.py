#!/usr/bin/env python3
"""Draws the application mark (a dark disc with a soft radial gradient and a
green ring) and writes every icon file the build carries:

  config/icons/{32x32.png,128x128.png,128x128@2x.png,icon.icns,icon.ico}
  frontend/public/{favicon.ico,favicon.png,favicon.svg}

Run from anywhere: python3 tools/make_icons.py. Only the standard library is
used, so the files can be remade on any machine.
"""

import math
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent

EDGE = (0x0B, 0x0B, 0x0A)
CENTRE = (0x34, 0x33, 0x2F)
RING = (0x60, 0xCE, 0x74)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def coverage(distance, radius, pixel):
    """Share of a pixel inside a circle edge, for smooth borders."""
    return max(0.0, min(1.0, (radius - distance) / pixel + 0.5))


def draw(size):
    """RGBA rows, top to bottom, straight (not premultiplied) alpha."""
    rows = []
    centre = size / 2.0
    radius = size * 0.47
    ring_outer = radius * 0.62
    ring_inner = radius * 0.46
    pixel = 1.0
    for y in range(size):
        row = bytearray()
        for x in range(size):
            dx = x + 0.5 - centre
            dy = y + 0.5 - centre
            d = math.hypot(dx, dy)
            disc = coverage(d, radius, pixel)
            if disc <= 0.0:
                row += bytes((0, 0, 0, 0))
                continue
            # Gradient lit slightly above the centre.
            g = min(1.0, math.hypot(dx, dy + size * 0.08) / radius)
            colour = mix(CENTRE, EDGE, g ** 0.8)
            ring = coverage(d, ring_outer, pixel) * (1.0 - coverage(d, ring_inner, pixel))
            if ring > 0.0:
                colour = mix(colour, RING, ring)
            row += bytes((*colour, round(255 * disc)))
        rows.append(bytes(row))
    return rows


def png(size):
    rows = draw(size)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def bmp_entry(size):
    """A 32-bit icon image: BITMAPINFOHEADER, BGRA rows bottom-up, AND mask."""
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # alpha decides; the mask stays clear
    return header + bytes(pixels) + mask


def ico(sizes):
    images = [bmp_entry(s) if s < 256 else png(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def icns():
    entries = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256), (b"ic09", 512)]
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data
                    for kind, data in ((kind, png(size)) for kind, size in entries))
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">
  <defs>
    <radialGradient id="shade" cx="512" cy="430" r="560" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#34332f"/>
      <stop offset="1" stop-color="#0b0b0a"/>
    </radialGradient>
  </defs>
  <circle cx="512" cy="512" r="481" fill="url(#shade)"/>
  <circle cx="512" cy="512" r="259" fill="none" stroke="#60ce74" stroke-width="77"/>
</svg>
"""


def main():
    icons = ROOT / "config" / "icons"
    public = ROOT / "frontend" / "public"
    icons.mkdir(parents=True, exist_ok=True)
    public.mkdir(parents=True, exist_ok=True)
    (icons / "32x32.png").write_bytes(png(32))
    (icons / "128x128.png").write_bytes(png(128))
    (icons / "128x128@2x.png").write_bytes(png(256))
    (icons / "icon.icns").write_bytes(icns())
    (icons / "icon.ico").write_bytes(ico([16, 24, 32, 48, 64, 256]))
    (public / "favicon.ico").write_bytes(ico([16, 24, 32, 48, 64]))
    (public / "favicon.png").write_bytes(png(512))
    (public / "favicon.svg").write_text(SVG)


if __name__ == "__main__":
    main()
