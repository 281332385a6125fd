"""The mip levels of a DXT1 or DXT5 DDS file as ImageMagick decodes them.

ImageMagick reads only the first level of a DDS file, so each level is handed to it as a
file of its own (the header's sizes and level count rewritten); one run decodes them all.
"""
import os
import struct
import subprocess
import tempfile

import numpy as np


def levels(data, order="rgba"):
    """The levels of the DDS bytes `data` as (height, width, 4) uint8 arrays, top first, in
    ImageMagick's raw `order` ("rgba" or "bgra"), and the offset after the last level (the
    file's size when it holds exactly its levels)."""
    height, width = struct.unpack_from("<II", data, 12)
    count = max(1, struct.unpack_from("<I", data, 28)[0])
    block = 8 if data[84:88] == b"DXT1" else 16
    sizes, paths, at = [], [], 128
    with tempfile.TemporaryDirectory() as tmp:
        for n in range(count):
            size = ((width + 3) // 4) * ((height + 3) // 4) * block
            header = bytearray(data[:128])
            struct.pack_into("<IIII", header, 12, height, width, size, 0)
            struct.pack_into("<I", header, 28, 1)
            path = os.path.join(tmp, "level%d.dds" % n)
            with open(path, "wb") as out:
                out.write(bytes(header) + data[at:at + size])
            paths.append("DDS:" + path)
            sizes.append((height, width))
            at += size
            width, height = max(width // 2, 1), max(height // 2, 1)
        # Raw output of several pictures is each picture's pixels in turn.
        raw = subprocess.run(["/usr/bin/convert"] + paths + ["-depth", "8", order + ":-"], check=True,
                             capture_output=True).stdout
    decoded, start = [], 0
    for h, w in sizes:
        decoded.append(np.frombuffer(raw, np.uint8, h * w * 4, start).reshape(h, w, 4))
        start += h * w * 4
    return decoded, at
