#!/usr/bin/python3
"""An independent reader of the XYZ text export: every record is cut into 25-character fields (20 right-aligned
characters and five blanks) after its two leading blanks; prints one field per line as "line<TAB>value", with
"LINE <name>" lines and the title passed through. Fails on a line that does not end in CR LF or a field whose gap
is not blank."""
import sys

data = open(sys.argv[1], "rb").read()
if b"\n" in data.replace(b"\r\n", b""):
    sys.exit("a line ends without CR")
lines = data.split(b"\r\n")
if lines[-1] != b"":
    sys.exit("the last line has no end")
for n, raw in enumerate(lines[:-1]):
    text = raw.decode("latin-1")
    if n == 0:
        print("title\t" + text)
        continue
    if text.startswith("LINE "):
        print("line\t" + text[5:])
        continue
    if not text.startswith("  "):
        sys.exit(f"record {n} does not start with two blanks")
    body = text[2:]
    if len(body) % 25:
        sys.exit(f"record {n} is not made of 25-character fields")
    fields = []
    for k in range(0, len(body), 25):
        field = body[k:k + 25]
        if field[20:] != "     ":
            sys.exit(f"record {n} field {k // 25} has no blank gap")
        fields.append(field[:20].lstrip(" "))
    print("record\t" + "\t".join(fields))
