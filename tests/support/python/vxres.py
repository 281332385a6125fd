"""An independent reader of the program's resource files and of the terrain entries in them,
for tests that judge what the program wrote. Written from the file layout alone: entry data,
an index of 148-byte records (id as a length byte and 128 characters, type, flags, offset,
size, unpacked size, tag), then a 27-byte trailer (magic, format, version, tag, count)."""

import struct

MAGIC = b'\x0a//ZQ.RES//'


def entries(path):
    """The entries of a resource file as {id: (type, tag, flags, bytes)}; only unpacked,
    unscrambled entries are expected here."""
    data = open(path, 'rb').read()
    magic, fmt, version, tag, count = struct.unpack('<11siiii', data[-27:])
    assert magic == MAGIC and fmt == 4, (magic, fmt)
    start = len(data) - 27 - count * 148
    assert start >= 0, 'index does not fit'
    result = {}
    for i in range(count):
        record = data[start + i * 148:start + (i + 1) * 148]
        rid = record[1:1 + record[0]].decode('latin-1')
        typ, flags, offset, size, unpacked, etag = struct.unpack('<HBiiii', record[129:148])
        assert flags == 0 and size == unpacked and offset + size <= start, rid
        result[rid] = (typ, etag, flags, data[offset:offset + size])
    return result


class Stream:
    """A data stream with the 4-byte header "fTRM": little-endian integers and doubles,
    short strings as a length byte and that many characters."""

    def __init__(self, data):
        assert data[:4] == b'fTRM', data[:4]
        self.data = data
        self.at = 4

    def take(self, fmt):
        values = struct.unpack_from('<' + fmt, self.data, self.at)
        self.at += struct.calcsize('<' + fmt)
        return values

    def short_string(self):
        n = self.data[self.at]
        text = self.data[self.at + 1:self.at + 1 + n].decode('latin-1')
        self.at += 1 + n
        return text

    def left(self):
        return len(self.data) - self.at


def tile(data):
    """A grid tile entry: (cell width, cell height, columns, rows, heights row by row)."""
    s = Stream(data)
    dcol, drow, cols, rows = s.take('ddii')
    heights = s.take('%dd' % (cols * rows))
    assert s.left() == 0, s.left()
    return dcol, drow, cols, rows, list(heights)


def table(data):
    """A tile table entry: (version, growth step, [(xmin, xmax, ymin, ymax, rid, class)])."""
    s = Stream(data)
    version, autoinc, count = s.take('iii')
    records = []
    for _ in range(count):
        box = s.take('dddd')
        rid = s.short_string()
        kind = s.short_string() if version >= 2 else 'TGridObject'
        records.append(box + (rid, kind))
    assert s.left() == 0, s.left()
    return version, autoinc, records
