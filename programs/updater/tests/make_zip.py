#!/usr/bin/python3
"""Writes a zip archive for the Updater's tests: make_zip.py <archive> <entry>..., each entry
"name=text" (a file), "name@755=text" (a file with that Unix mode), "name/" (a folder) or "name->target"
(a symbolic link)."""
import stat
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for entry in sys.argv[2:]:
        if "->" in entry:
            name, target = entry.split("->", 1)
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            archive.writestr(info, target)
        elif entry.endswith("/"):
            info = zipfile.ZipInfo(entry)
            info.create_system = 3
            info.external_attr = ((stat.S_IFDIR | 0o755) << 16) | 0x10
            archive.writestr(info, b"")
        else:
            name, text = entry.split("=", 1)
            mode = 0o644
            if "@" in name:
                name, octal = name.rsplit("@", 1)
                mode = int(octal, 8)
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (stat.S_IFREG | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, text)
