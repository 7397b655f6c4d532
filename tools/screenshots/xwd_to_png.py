#!/usr/bin/env python3
"""Converts an X window dump (xwd -root, 24- or 32-bit TrueColor, ZPixmap) to a PNG, with the standard
library only. Usage: xwd_to_png.py in.xwd out.png"""
import struct
import sys
import zlib


def main(src, dst):
    data = open(src, 'rb').read()
    header = struct.unpack('>25I', data[:100])
    header_size = header[0]
    width, height = header[4], header[5]
    byte_order = header[7]
    bits_per_pixel = header[11]
    bytes_per_line = header[12]
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    ncolors = header[19]
    if bits_per_pixel not in (24, 32):
        sys.exit('only 24- and 32-bit dumps are handled, got %d' % bits_per_pixel)
    step = bits_per_pixel // 8
    offset = header_size + ncolors * 12

    def shift(mask):
        s = 0
        while mask and not (mask >> s) & 1:
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        order = 'little' if byte_order == 0 else 'big'
        pixels = [int.from_bytes(line[i:i + step], order) for i in range(0, width * step, step)]
        row = bytearray(b'\x00')
        for p in pixels:
            row += bytes(((p & red_mask) >> rs, (p & green_mask) >> gs, (p & blue_mask) >> bs))
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b'')
    open(dst, 'wb').write(png)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
