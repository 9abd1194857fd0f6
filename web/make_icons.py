#!/usr/bin/env python3
"""Writes the page's icons (192 and 512 pixels): the game's own icon, a sky-blue disc with a
white crosshair and a yellow duck's eye, drawn as the window's icon is (app/window_play.cpp),
on a full sky-blue square so that a launcher's mask never cuts into it."""
import math
import struct
import sys
import zlib


def pixel(px, py):
    d = math.hypot(px, py)
    ax, ay = abs(px), abs(py)
    colour = (0.25, 0.58, 0.88)
    ring = 0.52 * 0.8 <= d <= 0.64 * 0.8
    ticks = (ax <= 0.05 and 0.24 <= ay <= 0.68) or (ay <= 0.05 and 0.24 <= ax <= 0.68)
    if ring or ticks:
        colour = (1.0, 1.0, 1.0)
    if d <= 0.16:
        colour = (1.0, 0.82, 0.15)
    return colour


def icon(size, sub=3):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            total = [0.0, 0.0, 0.0]
            for sy in range(sub):
                for sx in range(sub):
                    px = ((x + (sx + 0.5) / sub) / size) * 2 - 1
                    py = ((y + (sy + 0.5) / sub) / size) * 2 - 1
                    c = pixel(px, py)
                    for k in range(3):
                        total[k] += c[k]
            row += bytes(int(t / (sub * sub) * 255) for t in total) + b'\xff'
        rows.append(bytes(row))
    raw = zlib.compress(b''.join(rows), 9)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', raw) + chunk(b'IEND', b'')


if __name__ == '__main__':
    folder = sys.argv[1]
    for size in (192, 512):
        path = f'{folder}/icon-{size}.png'
        try:
            with open(path, 'rb') as existing:
                if existing.read(8) == b'\x89PNG\r\n\x1a\n':
                    continue
        except OSError:
            pass
        with open(path, 'wb') as out:
            out.write(icon(size))
