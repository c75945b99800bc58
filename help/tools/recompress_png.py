#!/usr/bin/env python3
"""Copies a screenshot of the dialog's tests into the help's pictures, its
image data compressed hard (the tests write them quickly, barely compressed).

    recompress_png.py SCREENSHOT.png PICTURE.png
"""
import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        (length,) = struct.unpack_from(">I", data, at)
        kind = data[at + 4:at + 8]
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def main(argv):
    with open(argv[1], "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        print(f"{argv[1]}: no es un PNG", file=sys.stderr)
        return 1
    out = [data[:8]]
    image = b""
    for kind, body in chunks(data):
        if kind == b"IDAT":
            image += body
            continue
        if kind == b"IEND":
            out.append(chunk(b"IDAT", zlib.compress(zlib.decompress(image), 9)))
        out.append(chunk(kind, body))
    with open(argv[2], "wb") as f:
        f.write(b"".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
