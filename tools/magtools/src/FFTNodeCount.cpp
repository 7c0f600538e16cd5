/*
 * Doubles up from 4 to the first power of two at or above n, then picks between it and its half.
 */
#include "FFTNodeCount.h"

namespace kvmag {

int RoundNodeCount(int n)
{
    if (n <= 2) return n <= 1 ? 1 : 2;
    long long high = 4;
    while (high < n) high *= 2;
    const long long low = high / 2;
    return static_cast<int>(n - low < high - n ? low : high);
}

int EditedNodeCount(int typed, int current)
{
    if (typed == current || typed < 2 || typed > 65356) return current;
    return RoundNodeCount(typed);
}

}  // namespace kvmag
