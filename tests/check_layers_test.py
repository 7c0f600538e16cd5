"""The layer check: a small tree with two includes across the rules fails with exactly those two, and the real
tree passes."""
import os
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
script = os.path.join(root, "scripts", "check-layers")
fixture = os.path.join(root, "tests", "fixtures", "layers")

bad = subprocess.run([sys.executable, script, fixture], capture_output=True, text=True)
expected = [
    "numeric/interp/src/fit.cpp:1: numeric may not include kv/core/KVFileUtil.h (core)",
    "platform/sys/src/file.cpp:2: system may not include Qt's QWidget",
]
if bad.returncode != 1 or bad.stdout.splitlines() != expected:
    sys.exit(f"the fixture gave exit {bad.returncode} and:\n{bad.stdout}{bad.stderr}")

tree = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
if tree.returncode != 0:
    sys.exit(f"the tree breaks the layer rules:\n{tree.stdout}{tree.stderr}")
