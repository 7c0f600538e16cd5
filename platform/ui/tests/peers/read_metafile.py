#!/usr/bin/python3
"""Reads an enhanced (EMF) or Windows (WMF, placeable) metafile record by record and prints one line per
record, in the same words for both kinds, with every coordinate as stored:

  HEADER <w> <h> ...      the picture's size (EMF: frame in 0.01 mm and bounds; WMF: placeable box and units)
  PEN <style> <width> <rrggbb>, BRUSH <style> <rrggbb>, FONT <height> <weight> <italic> <face>
  TEXTCOLOR/BKCOLOR <rrggbb>, BKMODE <m>, TEXTALIGN <a>, POLYFILL <m>, MAPMODE <m>
  WINDOWORG <x> <y>, WINDOWEXT <x> <y>, MOVETO <x> <y>, LINETO <x> <y>, PIXEL <x> <y> <rrggbb>
  RECTANGLE/ELLIPSE <l> <t> <r> <b>, ROUNDRECT <l> <t> <r> <b> <w> <h>
  ARC/PIE/CHORD <l> <t> <r> <b> <xs> <ys> <xe> <ye>, POLYLINE/POLYGON <x> <y> ...
  TEXT <x> <y> <opaque 0|1> [<l> <t> <r> <b>] |<text>|
  SELECT, DELETE, EOF

and checks the file's own bookkeeping (sizes, record counts, the placeable checksum): a damaged file ends
the script with "BAD <why>" and exit code 1. Usage: read_metafile.py <file>
"""
import struct
import sys


def bad(why):
    print("BAD " + why)
    sys.exit(1)


def rgb(c):
    return "%02x%02x%02x" % (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)


def dib(data, at, bits_at=None):
    """The size, depth and top-left pixel of a device-independent bitmap (an uncompressed 24-bit one)."""
    if at + 40 > len(data):
        bad("bitmap header past its record")
    hsize, w, hgt, planes, bpp, compression = struct.unpack_from("<IiiHHI", data, at)
    if hsize < 40 or w <= 0 or hgt == 0 or planes != 1 or bpp != 24 or compression != 0:
        bad("bitmap header %d %d %d %d %d %d" % (hsize, w, hgt, planes, bpp, compression))
    stride = (w * 3 + 3) // 4 * 4
    bits = at + hsize if bits_at is None else bits_at
    if bits + stride * abs(hgt) > len(data):
        bad("bitmap bits past their record")
    row = abs(hgt) - 1 if hgt > 0 else 0
    b, g, r = data[bits + row * stride:bits + row * stride + 3]
    return "bitmap %d %d %d top-left %02x%02x%02x" % (w, abs(hgt), bpp, r, g, b)


def read_emf(data):
    out = []
    pos = 0
    count = 0
    while pos < len(data):
        if pos + 8 > len(data):
            bad("record header past the end")
        kind, size = struct.unpack_from("<II", data, pos)
        if size < 8 or size % 4 or pos + size > len(data):
            bad("record %d has size %d" % (count, size))
        rec = data[pos:pos + size]
        count += 1
        i = lambda n, at=8: list(struct.unpack_from("<%di" % n, rec, at))
        if kind == 1:
            bounds = i(4)
            frame = i(4, 24)
            sig, _, nbytes, nrecords = struct.unpack_from("<IIII", rec, 40)
            if sig != 0x464D4520:
                bad("no EMF signature")
            if nbytes != len(data):
                bad("header gives %d bytes, file has %d" % (nbytes, len(data)))
            header_records = nrecords
            out.append("HEADER %d %d frame %d %d %d %d bounds %d %d %d %d" % tuple(
                [frame[2] - frame[0], frame[3] - frame[1]] + frame + bounds))
        elif kind == 14:
            out.append("EOF")
        elif kind == 81:
            xd, yd = i(2, 24)
            off_bmi, _, off_bits = struct.unpack_from("<III", rec, 48)
            cxd, cyd = i(2, 72)
            out.append("STRETCHDIB %d %d %d %d %s" % (xd, yd, cxd, cyd, dib(rec, off_bmi, off_bits)))
        elif kind in (3, 4):
            n = struct.unpack_from("<I", rec, 24)[0]
            pts = i(2 * n, 28)
            out.append(("POLYGON " if kind == 3 else "POLYLINE ") + " ".join(map(str, pts)))
        elif kind in (42, 43):
            out.append(("ELLIPSE " if kind == 42 else "RECTANGLE ") + " ".join(map(str, i(4))))
        elif kind == 44:
            out.append("ROUNDRECT " + " ".join(map(str, i(6))))
        elif kind in (45, 46, 47):
            out.append({45: "ARC ", 46: "CHORD ", 47: "PIE "}[kind] + " ".join(map(str, i(8))))
        elif kind == 27:
            out.append("MOVETO %d %d" % tuple(i(2)))
        elif kind == 54:
            out.append("LINETO %d %d" % tuple(i(2)))
        elif kind == 15:
            x, y, c = struct.unpack_from("<iiI", rec, 8)
            out.append("PIXEL %d %d %s" % (x, y, rgb(c)))
        elif kind == 38:
            _, style, width, _, colour = struct.unpack_from("<IIiiI", rec, 8)
            out.append("PEN %d %d %s" % (style, width, rgb(colour)))
        elif kind == 39:
            _, style, colour, _ = struct.unpack_from("<IIII", rec, 8)
            out.append("BRUSH %d %s" % (style, rgb(colour)))
        elif kind == 82:
            height, _, _, _, weight, italic = struct.unpack_from("<iiiiiB", rec, 12)
            face = rec[40:104].decode("utf-16-le").split("\0")[0]
            out.append("FONT %d %d %d %s" % (height, weight, italic, face))
        elif kind in (24, 25):
            out.append(("TEXTCOLOR " if kind == 24 else "BKCOLOR ") + rgb(struct.unpack_from("<I", rec, 8)[0]))
        elif kind in (17, 18, 19, 22):
            out.append({17: "MAPMODE", 18: "BKMODE", 19: "POLYFILL", 22: "TEXTALIGN"}[kind] + " %d" %
                       struct.unpack_from("<I", rec, 8)[0])
        elif kind == 37:
            out.append("SELECT")
        elif kind == 40:
            out.append("DELETE")
        elif kind == 84:
            x, y, n, off, options = struct.unpack_from("<iiIII", rec, 36)
            rect = i(4, 56)
            if off + 2 * n > size:
                bad("text past its record")
            text = rec[off:off + 2 * n].decode("utf-16-le")
            opaque = 1 if options & 2 else 0
            extra = (" %d %d %d %d" % tuple(rect)) if opaque else ""
            out.append("TEXT %d %d %d%s |%s|" % (x, y, opaque, extra, text))
        else:
            out.append("RECORD %d" % kind)
        pos += size
    if count != header_records:
        bad("header gives %d records, file has %d" % (header_records, count))
    return out


def read_wmf(data):
    out = []
    if len(data) < 40:
        bad("too short")
    key, _, left, top, right, bottom, inch, _, checksum = struct.unpack_from("<IHhhhhHIH", data, 0)
    if key != 0x9AC6CDD7:
        bad("no placeable header")
    words = struct.unpack_from("<10H", data, 0)
    x = 0
    for w in words:
        x ^= w
    if x != checksum:
        bad("placeable checksum")
    out.append("HEADER %d %d box %d %d %d %d units %d" % (right - left, bottom - top, left, top, right, bottom, inch))
    _, header_words, _, size_words, _, max_record, _ = struct.unpack_from("<HHHIHIH", data, 22)
    if header_words != 9:
        bad("header size")
    # Writers differ on whether the size counts the placeable header in front of the metafile.
    if 2 * size_words not in (len(data), len(data) - 22):
        bad("header gives %d words, file has %d bytes" % (size_words, len(data)))
    pos = 22 + 18
    largest = 0
    while pos < len(data):
        if pos + 6 > len(data):
            bad("record header past the end")
        size, func = struct.unpack_from("<IH", data, pos)
        if size < 3 or pos + 2 * size > len(data):
            bad("record of %d words" % size)
        largest = max(largest, size)
        p = data[pos + 6:pos + 2 * size]
        h = lambda n, at=0: list(struct.unpack_from("<%dh" % n, p, at))
        if func == 0x0000:
            out.append("EOF")
        elif func in (0x0418, 0x041B):
            b, r, t, l = h(4)
            out.append(("ELLIPSE" if func == 0x0418 else "RECTANGLE") + " %d %d %d %d" % (l, t, r, b))
        elif func == 0x061C:
            hh, ww, b, r, t, l = h(6)
            out.append("ROUNDRECT %d %d %d %d %d %d" % (l, t, r, b, ww, hh))
        elif func in (0x0817, 0x081A, 0x0830):
            ye, xe, ys, xs, b, r, t, l = h(8)
            out.append({0x0817: "ARC", 0x081A: "PIE", 0x0830: "CHORD"}[func] +
                       " %d %d %d %d %d %d %d %d" % (l, t, r, b, xs, ys, xe, ye))
        elif func in (0x0213, 0x0214, 0x020B, 0x020C):
            yy, xx = h(2)
            out.append({0x0213: "LINETO", 0x0214: "MOVETO", 0x020B: "WINDOWORG", 0x020C: "WINDOWEXT"}[func] +
                       " %d %d" % (xx, yy))
        elif func == 0x041F:
            c, yy, xx = struct.unpack_from("<Ihh", p, 0)
            out.append("PIXEL %d %d %s" % (xx, yy, rgb(c)))
        elif func in (0x0324, 0x0325):
            n = h(1)[0]
            out.append(("POLYGON " if func == 0x0324 else "POLYLINE ") + " ".join(map(str, h(2 * n, 2))))
        elif func == 0x02FA:
            style, width, _, colour = struct.unpack_from("<HhhI", p, 0)
            out.append("PEN %d %d %s" % (style, width, rgb(colour)))
        elif func == 0x02FC:
            style, colour = struct.unpack_from("<HI", p, 0)
            out.append("BRUSH %d %s" % (style, rgb(colour)))
        elif func == 0x02FB:
            height, _, _, _, weight, italic = struct.unpack_from("<hhhhhB", p, 0)
            face = p[18:50].split(b"\0")[0].decode("latin-1")
            out.append("FONT %d %d %d %s" % (height, weight, italic, face))
        elif func in (0x0209, 0x0201):
            out.append(("TEXTCOLOR " if func == 0x0209 else "BKCOLOR ") + rgb(struct.unpack_from("<I", p, 0)[0]))
        elif func in (0x0102, 0x0103, 0x0106, 0x012E):
            out.append({0x0102: "BKMODE", 0x0103: "MAPMODE", 0x0106: "POLYFILL", 0x012E: "TEXTALIGN"}[func] +
                       " %d" % struct.unpack_from("<H", p, 0)[0])
        elif func == 0x012D:
            out.append("SELECT")
        elif func == 0x01F0:
            out.append("DELETE")
        elif func == 0x0A32:
            yy, xx, n, options = struct.unpack_from("<hhhH", p, 0)
            at = 8
            extra = ""
            opaque = 1 if options & 2 else 0
            if options & 6:
                l, t, r, b = h(4, at)
                at += 8
                if opaque:
                    extra = " %d %d %d %d" % (l, t, r, b)
            if at + n > len(p):
                bad("text past its record")
            text = p[at:at + n].decode("latin-1")
            out.append("TEXT %d %d %d%s |%s|" % (xx, yy, opaque, extra, text))
        elif func == 0x0F43:
            _, _, hs, ws, ys, xs, hd, wd, yd, xd = struct.unpack_from("<IH8h", p, 0)
            out.append("STRETCHDIB %d %d %d %d %s" % (xd, yd, wd, hd, dib(p, 22)))
        else:
            out.append("RECORD 0x%04x" % func)
        pos += 2 * size
    if largest != max_record:
        bad("header gives a largest record of %d words, the largest has %d" % (max_record, largest))
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if data[:4] == b"\xd7\xcd\xc6\x9a":
        lines = read_wmf(data)
    elif data[:4] == b"\x01\x00\x00\x00":
        lines = read_emf(data)
    else:
        bad("neither an enhanced nor a placeable Windows metafile")
    if not lines or lines[-1] != "EOF":
        bad("no end record")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
