#pragma once
// The tiled interpolation with its limits open to the tests.
#include "kv/interp/profile_interp.h"

namespace profileinterp {

// Data above this count take the tiled path.
constexpr int kDirectLimit = 1048576;
// Targets per chunk: nOut / 8000 + 1 chunks.
constexpr int kChunkTargets = 8000;

// Chunk sizes: chunks of `size` targets, the first `larger` of them one more.
void SplitCount(int nOut, int chunks, int& size, int& larger);
// The tiled path with its limits as arguments; threads: chunks worked at once, each with its own buffers (the
// results and the texts, in their order, are those of one thread).
int Tiled(float stepX, float stepY, float angle, const float* origin, int nOut, float* xOut, float* yOut, float* zOut,
          float* vOut, float zLevel, int nIn, float* xIn, float* yIn, float* zIn, float* vIn, HWND window,
          int directLimit, int chunkTargets, int threads = 1);
// The same for sets value sets (1 to kMostSets) over the same data, vIn[m] into vOut[m].
constexpr int kMostSets = 4;
int TiledSets(float stepX, float stepY, float angle, const float* origin, int nOut, float* xOut, float* yOut,
              float* zOut, float* const* vOut, float zLevel, int nIn, float* xIn, float* yIn, float* zIn,
              float* const* vIn, int sets, HWND window, int directLimit, int chunkTargets, int threads = 1);

}  // namespace profileinterp
