"""Referee for the environments resource file, written from the file layout and the id rules
alone, for the tests that judge what the program wrote.

usage: environments_res.py entries RESFILE OUTDIR
           prints {id: [type, tag]} as JSON; writes the inventory to OUTDIR/inventory.xml and
           each "T_" entry to OUTDIR/<id>.dds
       environments_res.py textureid KEY
           the "T_" id of a texture key: its CRC-32 over UTF-16 (little endian)
       environments_res.py bordertextureid STYLE COLOR BACKCOLOR WIDTH TRANSPARENCY
           the "T_" id of a border pattern, its key written out from the values
       environments_res.py collide PREFIX SUFFIX
           two colours C1 < C2 whose keys PREFIX + "%06X" + SUFFIX share their CRC-32
       environments_res.py tile DDSFILE STYLE COLOR BACKCOLOR
           PSNR (dB) of ImageMagick's reading of a border pattern tile against the pattern
           drawn from the style tables in the two colours (RGB)"""
import json
import os
import subprocess
import sys
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vxres  # noqa: E402


def crc(key):
    return zlib.crc32(key.encode('utf-16-le'))


def border_key(style, colour, back, width, transparency):
    # "B", then the values joined by "|": numbers in decimal, colours as "$" and at least six
    # upper-case hexadecimal digits of their 32 bits.
    hexa = lambda c: '$%06X' % (c & 0xFFFFFFFF)
    return '|'.join(['B', str(style), hexa(colour), hexa(back), str(width), str(transparency)])


def entries(path, outdir):
    found = vxres.entries(path)
    for rid, (typ, tag, flags, data) in found.items():
        if rid == 'INVENTORY':
            open(os.path.join(outdir, 'inventory.xml'), 'wb').write(data)
        elif rid.startswith('T_'):
            open(os.path.join(outdir, rid + '.dds'), 'wb').write(data)
    print(json.dumps({rid: [typ, tag] for rid, (typ, tag, flags, data) in found.items()}, sort_keys=True))


def collide(prefix, suffix):
    seen = {}
    for colour in range(1 << 24):
        value = crc(prefix + '%06X' % colour + suffix)
        if value in seen:
            print(seen[value], colour)
            return
        seen[value] = colour


def tile(path, style, colour, back):
    from style_tiles import stroke
    out = subprocess.run(['convert', 'dds:' + path, '-depth', '8', 'rgb:-'], check=True,
                         capture_output=True).stdout
    size = subprocess.run(['identify', '-format', '%w %h', 'dds:' + path], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    got = np.frombuffer(out, dtype=np.uint8).reshape(h, w, 3).astype(float)
    mask = stroke('border', style, w, h)
    rgb = lambda c: np.array([c & 255, (c >> 8) & 255, (c >> 16) & 255], dtype=float)
    want = np.where(mask[:, :, None] == 1, rgb(colour), rgb(back))
    mse = np.mean((got - want) ** 2)
    print('inf' if mse == 0 else '%.2f' % (10 * np.log10(255.0 ** 2 / mse)))


def main():
    command = sys.argv[1]
    if command == 'entries':
        entries(sys.argv[2], sys.argv[3])
    elif command == 'textureid':
        print('T_%032X' % crc(sys.argv[2]))
    elif command == 'bordertextureid':
        print('T_%032X' % crc(border_key(*map(int, sys.argv[2:7]))))
    elif command == 'collide':
        collide(sys.argv[2], sys.argv[3])
    elif command == 'tile':
        tile(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))


main()
