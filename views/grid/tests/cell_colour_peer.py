"""The colour numpy gives each cell of a grid drawn as cells: the mean of the corner values that are present
(below the single-precision 1e20), its class by np.digitize over the 46 bounds, that class's palette entry.

Reads the file the test wrote: nU nV, the 46 bounds, the 46 palette entries, the nU*nV node values (U fastest),
then the colour read at each cell centre, cell rows from the lowest. Prints the cells whose colour differs and
exits with 1 when there is one."""
import sys

import numpy as np

words = open(sys.argv[1]).read().split()
nu, nv = int(words[0]), int(words[1])
at = 2
bounds = np.array([float(w) for w in words[at:at + 46]])
at += 46
palette = np.array([int(w) for w in words[at:at + 46]])
at += 46
z = np.array([float(w) for w in words[at:at + nu * nv]]).reshape(nv, nu)
at += nu * nv
seen = np.array([int(w) for w in words[at:at + (nu - 1) * (nv - 1)]]).reshape(nv - 1, nu - 1)

corners = np.stack([z[:-1, :-1], z[:-1, 1:], z[1:, 1:], z[1:, :-1]])
present = corners < np.float32(1e20).astype(np.float64)
count = present.sum(axis=0)
mean = np.where(count > 0, np.where(present, corners, 0).sum(axis=0) / np.maximum(count, 1), corners[0])
drawn = mean < np.float32(1e20).astype(np.float64)
# The last bound closes the last class.
index = np.minimum(np.digitize(mean, bounds), 45)
expected = np.where(drawn, palette[index], 0xFFFFFF)
bad = np.argwhere(expected != seen)
for j, i in bad[:20]:
    print("cell", i, j, "mean", mean[j, i], "expected", hex(expected[j, i]), "seen", hex(seen[j, i]))
print("cells", (nu - 1) * (nv - 1), "differing", len(bad))
sys.exit(1 if len(bad) else 0)
