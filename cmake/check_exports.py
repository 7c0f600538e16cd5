"""Checks of what our shared libraries export.

    check_exports.py LIBRARY LIST
Fails when the library exports a symbol of ours that its interface list does not name, or when a class,
namespace or function of the list is not exported at all. The list holds one "kind name" a line: class (every
member), namespace (everything in it), function, and record (plain data whose members are all inline, which may
have no symbol of its own).

    check_exports.py --shared-names NAMES LIBRARY...
Fails when a global symbol of ours is defined in two of the libraries, unless NAMES lists it as an interface
name that several libraries carry on purpose (each library's own calls still bind to its own definition).

Standard-library and Qt code instantiated or emitted in a library, typeinfo, vtables and the compiler's, the
sanitizers' and the linker's own symbols are not ours."""
import re
import subprocess
import sys


def read_list(path):
    entries = {"class": set(), "namespace": set(), "function": set(), "record": set(), "name": set()}
    for line in open(path):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        kind, name = line.split(None, 1)
        entries[kind].add(name)
    return entries


def exported(lib):
    """(symbol, demangled symbol) of every global symbol the library defines."""
    out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
    raw = []
    for row in out.splitlines():
        parts = row.split(None, 2)
        if len(parts) == 3 and (parts[1].isupper() or parts[1] in "ui"):
            raw.append(parts[2])
    demangled = subprocess.run(["c++filt"], input="\n".join(raw), check=True, capture_output=True,
                               text=True).stdout.splitlines()
    return list(zip(raw, demangled))


def without_template_arguments(sym):
    out, depth = [], 0
    for ch in sym:
        if ch == "<":
            depth += 1
        elif ch == ">" and depth:
            depth -= 1
        elif not depth:
            out.append(ch)
    return "".join(out)


# Names of the toolchain and of the libraries we build on: the standard library, and Qt's classes and helpers,
# whose inline members a build without optimisation may emit.
FOREIGN = re.compile(r"(std|__gnu_cxx|__cxxabiv1|Qt|QtPrivate|Q[A-Z][a-z]\w*)$")


def ours(sym):
    """The qualified name of a demangled symbol of ours, or None for what belongs to the toolchain or to Qt."""
    if re.match(r"(typeinfo|vtable|VTT|guard variable|construction vtable)", sym):
        return None
    if sym.startswith(("_init", "_fini", "__bss", "_edata", "_end", "__odr_asan", "__asan", "__ubsan")):
        return None
    # The qualified name before '(', without template arguments and without a leading return type.
    name = without_template_arguments(sym).split("(")[0]
    name = name.split(" ")[-1]
    name = re.sub(r"\[abi:[^\]]*\]", "", name)
    if FOREIGN.match(name.split("::")[0]):
        return None
    return name


def check_interface(lib, listing):
    entries = read_list(listing)
    classes, functions, records = entries["class"] | entries["namespace"], entries["function"], entries["record"]
    bad, seen = [], set()
    for _, sym in exported(lib):
        name = ours(sym)
        if name is None:
            continue
        head = name.split("::")[0]
        if name in functions or head in classes | records:
            seen.add(name if name in functions else head)
            continue
        bad.append(sym)
    missing = sorted((classes | functions) - seen)
    if bad:
        print("%s exports what %s does not list:" % (lib, listing))
        for s in bad:
            print("  ", s)
    if missing:
        print("listed in %s but not exported by %s:" % (listing, lib), " ".join(missing))
    if bad or missing:
        return 1
    print("ok:", lib)
    return 0


def check_shared_names(names, libs):
    allowed = read_list(names)["name"]
    where = {}
    for lib in libs:
        for raw, sym in exported(lib):
            if ours(sym) is not None:
                where.setdefault(raw, []).append(lib)
    clashes = sorted((raw, found) for raw, found in where.items() if len(found) > 1 and raw not in allowed)
    for raw, found in clashes:
        print("%s is defined in %s" % (raw, ", ".join(found)))
    if clashes:
        print("a name defined by two libraries binds to one of them in a program that loads both; rename it, keep "
              "it local, or list it in %s when it is an interface of each" % names)
        return 1
    print("ok: %d libraries, no name of ours defined twice beyond %s" % (len(libs), ", ".join(sorted(allowed))))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "--shared-names":
        sys.exit(check_shared_names(sys.argv[2], sys.argv[3:]))
    sys.exit(check_interface(sys.argv[1], sys.argv[2]))
