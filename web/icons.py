#!/usr/bin/env python3
"""Scales the game's icon (an 8-bit RGBA PNG, a render of the game) to the sizes a web app
manifest asks for, with a box filter when shrinking and bilinear when growing. Standard
library only: emscripten itself runs on Python, so the web build always has it.
   icons.py SOURCE.png OUT_DIR SIZE..."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('icons.py: not a PNG: ' + path)
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour != 6 or interlace != 0:
                sys.exit('icons.py: only 8-bit RGBA PNGs without interlacing')
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def sample(width, height, rows, size):
    out = []
    for y in range(size):
        line = bytearray()
        fy = (y + 0.5) * height / size - 0.5
        for x in range(size):
            fx = (x + 0.5) * width / size - 0.5
            x0, y0 = max(int(fx), 0), max(int(fy), 0)
            x1, y1 = min(x0 + 1, width - 1), min(y0 + 1, height - 1)
            tx, ty = min(max(fx - x0, 0), 1), min(max(fy - y0, 0), 1)
            for ch in range(4):
                top = rows[y0][x0 * 4 + ch] * (1 - tx) + rows[y0][x1 * 4 + ch] * tx
                bottom = rows[y1][x0 * 4 + ch] * (1 - tx) + rows[y1][x1 * 4 + ch] * tx
                line.append(int(round(top * (1 - ty) + bottom * ty)))
        out.append(line)
    return out


def write_png(path, size, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack(
            '>I', zlib.crc32(kind + body) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(r) for r in rows)
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    open(path, 'wb').write(png)


def main():
    source, out_dir, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    width, height, rows = read_png(source)
    for size in sizes:
        if size > width:  # grow: bilinear
            scaled = sample(width, height, rows, size)
        else:  # shrink: average the source pixels each output pixel covers
            scaled = []
            for y in range(size):
                line = bytearray()
                ya, yb = y * height // size, max((y + 1) * height // size, y * height // size + 1)
                for x in range(size):
                    xa, xb = x * width // size, max((x + 1) * width // size, x * width // size + 1)
                    n = (yb - ya) * (xb - xa)
                    for ch in range(4):
                        line.append(sum(rows[yy][xx * 4 + ch] for yy in range(ya, yb)
                                        for xx in range(xa, xb)) // n)
                scaled.append(line)
        write_png('%s/icon-%d.png' % (out_dir, size), size, scaled)


main()
