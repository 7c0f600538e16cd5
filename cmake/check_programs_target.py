"""Checks of the target that scripts/run builds (kv_programs).

    check_programs_target.py BUILD_DIR SOURCE_DIR FILE...
Fails when building kv_programs would not link one of the FILEs (the programs and every product library), when
it would link anything but those and the static libraries they are made of (a test, a benchmark or a library copy
made only for them), or compile a source of a tests or bench folder; and, the build being up to date, when the
build tool would still compile or link anything for it, so that a second start would wait for a build."""
import os
import shlex
import subprocess
import sys


def ninja(build, *args):
    return subprocess.run(["ninja", "-C", build, *args], check=True, capture_output=True, text=True).stdout


def main():
    build, source, wanted = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3:]
    wanted = {os.path.realpath(f) for f in wanted}
    faults = []
    linked = set()
    for line in ninja(build, "-t", "commands", "kv_programs").splitlines():
        try:
            words = shlex.split(line)
        except ValueError:
            continue
        if "-o" not in words:
            # Static libraries are archived ("ar qc <library> ..."), not linked.
            continue
        out = os.path.realpath(os.path.join(build, words[words.index("-o") + 1]))
        if "-c" in words:
            src = os.path.realpath(os.path.join(build, words[-1]))
            rel = os.path.relpath(src, source)
            parts = rel.split(os.sep)
            if "tests" in parts or "bench" in parts or "testing" in parts:
                faults.append(f"compiles {rel}, a source of the tests or benchmarks")
            continue
        linked.add(out)
    for f in sorted(wanted - linked):
        faults.append(f"does not link {os.path.relpath(f, build)}")
    for f in sorted(linked - wanted):
        faults.append(f"links {os.path.relpath(f, build)}, which is neither a program nor a product library")

    plan = ninja(build, "-n", "kv_programs")
    for line in plan.splitlines():
        if "Building" in line or "Linking" in line:
            faults.append(f"an up-to-date build still does: {line.strip()}")

    for f in faults:
        print(f"kv_programs {f}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
