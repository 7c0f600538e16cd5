"""Fails when a shared library exports a symbol of ours that its interface list does not name, or when a class or
function of the list is not exported at all. Records of the list (plain data whose members are all inline) may
have no symbol of their own.

Standard-library instantiations, typeinfo, vtables and the compiler's own symbols are not ours."""
import re
import subprocess
import sys

lib, listing = sys.argv[1], sys.argv[2]
classes, functions, records = set(), set(), set()
for line in open(listing):
    line = line.strip()
    if not line or line.startswith("#"):
        continue
    kind, name = line.split(None, 1)
    {"class": classes, "function": functions, "record": records}[kind].add(name)

out = subprocess.run(["nm", "-DC", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
bad, seen = [], set()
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
    if name in functions or head in classes | records:
        seen.add(name if name in functions else head)
        continue
    bad.append(sym)

missing = sorted((classes | functions) - seen)
if bad:
    print("exported but not part of the interface:")
    for s in bad:
        print("  ", s)
if missing:
    print("part of the interface but not exported:", " ".join(missing))
if bad or missing:
    sys.exit(1)
print("ok:", lib)
