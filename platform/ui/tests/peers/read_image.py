#!/usr/bin/python3
"""Reads an image file with an independent reader and writes its pixels for the tests.

Usage: read_image.py <image> <out>
<out> receives "<width> <height>\n" and then the pixels as RGB bytes, rows from the top.
Pillow reads every format it knows; WBMP, which it does not, is first converted by GraphicsMagick.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image


def main():
    path, out = sys.argv[1], sys.argv[2]
    if path.lower().endswith(".wbmp"):
        with tempfile.TemporaryDirectory() as tmp:
            png = os.path.join(tmp, "image.png")
            subprocess.run(["gm", "convert", "wbmp:" + path, png], check=True)
            image = Image.open(png)
            image.load()
    else:
        image = Image.open(path)
        image.load()
    rgb = image.convert("RGB")
    with open(out, "wb") as f:
        f.write(b"%d %d\n" % rgb.size)
        f.write(rgb.tobytes())


if __name__ == "__main__":
    main()
