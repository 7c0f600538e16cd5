#!/usr/bin/python3
"""An independent reader of GBN files: prints the header check and every record with its values, one per line."""
import struct
import sys


def main(path):
    data = open(path, 'rb').read()
    out = []
    if data[:17] != b'OASIS BINARY DATA':
        print('not gbn')
        return 1
    end = data.index(b'\x1a', 17)
    out.append('header %d %s' % (end + 1, data[17:end].hex()))
    pos = end + 1
    while True:
        kind = data[pos]
        pos += 1
        if kind == 0:
            out.append('end %d' % (len(data) - pos))
            break
        if kind == 1:
            field = data[pos:pos + 64]
            name = field.split(b'\0')[0]
            padded = all(b == 0 for b in field[len(name):])
            vt, fmt, width, dec = struct.unpack('<4i', data[pos + 64:pos + 80])
            out.append('channel %s %s %d %d %d %d' % (name.decode('latin-1'), 'padded' if padded else 'unpadded',
                                                      vt, fmt, width, dec))
            pos += 80
        elif kind == 2:
            out.append('line %d %d %d %d %d %d %d' % struct.unpack('<7i', data[pos:pos + 28]))
            pos += 28
        elif kind == 3:
            ch, vt, fid, inc, count = struct.unpack('<2i2di', data[pos:pos + 28])
            pos += 28
            values = []
            for _ in range(count):
                if vt == 2:
                    values.append(str(struct.unpack('<h', data[pos:pos + 2])[0]))
                    pos += 2
                elif vt == 3:
                    values.append(str(struct.unpack('<i', data[pos:pos + 4])[0]))
                    pos += 4
                elif vt == 4:
                    values.append(repr(struct.unpack('<f', data[pos:pos + 4])[0]))
                    pos += 4
                elif vt == 5:
                    values.append(repr(struct.unpack('<d', data[pos:pos + 8])[0]))
                    pos += 8
                elif vt < 0:
                    values.append(data[pos:pos - vt].decode('latin-1').replace('\0', '.'))
                    pos += -vt
                else:
                    raise SystemExit('value type %d' % vt)
            out.append('data %d %d %r %r %d: %s' % (ch, vt, fid, inc, count, ' '.join(values)))
        else:
            raise SystemExit('kind %d at %d' % (kind, pos - 1))
    print('\n'.join(out))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
