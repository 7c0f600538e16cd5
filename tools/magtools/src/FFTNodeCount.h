#pragma once
// The node counts of the FFT derivatives' grid: powers of two, as the wave-number transform needs them.
namespace kvmag {

// The power of two nearer to n, the higher one on a tie (3 -> 4, 5 -> 4, 6 -> 8); 1 and 2 stay as they are.
int RoundNodeCount(int n);

// A node count typed into the dialog: one equal to the current count, below 2 or above 65356 gives the current
// count back; any other is rounded as above.
int EditedNodeCount(int typed, int current);

}  // namespace kvmag
