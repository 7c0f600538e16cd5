"""Fails when a shared library exports a symbol of ours that its interface list does not name.

Standard-library instantiations, typeinfo, vtables and the compiler's own symbols are not ours."""
import re
import subprocess
import sys

lib, listing = sys.argv[1], sys.argv[2]
classes, functions = set(), set()
for line in open(listing):
    line = line.strip()
    if not line or line.startswith("#"):
        continue
    kind, name = line.split(None, 1)
    (classes if kind == "class" else functions).add(name)

out = subprocess.run(["nm", "-DC", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
bad = []
for row in out.splitlines():
    parts = row.split(None, 2)
    if len(parts) < 3:
        continue
    sym = parts[2]
    if re.match(r"(typeinfo|vtable|VTT|guard variable|construction vtable)", sym):
        continue
    if sym.startswith(("std::", "__gnu_cxx::", "void std::", "_init", "_fini", "__bss", "_edata", "_end")):
        continue
    # Strip a leading return type of a template instantiation, then take the qualified name before '('.
    name = sym.split("(")[0]
    name = name.split(" ")[-1]
    head = name.split("::")[0]
    if head in ("std", "__gnu_cxx"):
        continue
    if name in functions or head in classes:
        continue
    bad.append(sym)

if bad:
    print("exported but not part of the interface:")
    for s in bad:
        print("  ", s)
    sys.exit(1)
print("ok:", lib)
