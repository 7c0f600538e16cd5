// TILE4 queries: the natural neighbours that a point would have if it were inserted.
#include "t4cycle.h"
#include "tile4.h"

namespace tile4 {

// Works out the natural neighbours a position would get, without inserting it. After the window
// test and the walk to the nearest point N0, it goes round the would-be tile, each crossing
// yielding the next neighbour, until N0 comes up again. On success list points at a count followed
// by the codes, in the caller's space if given, otherwise in heap cells above LFREE that stay
// unreserved.
int Tile4Probe(Store& s, int start, float X, float Y, int& NEAR, ProbeSpace* space, const int*& list)
{
    int jnear;
    float dmax;
    int st = Tile4Inside(s, X, Y, jnear, dmax);
    NEAR = jnear;
    if (st != kOk) return st;

    // Where the result and the stack go.
    const bool own = space != nullptr;
    int* cells = own ? space->cells : s.HEAP;
    auto cell = [&](int a) -> int& {
        return cells[a - 1];
    };
    auto base = [&]() {
        return own ? space->base : s.LFREE;
    };
    const int top = own ? space->top : s.LTOP;

    const int NB = s.nb();
    if (s.NACPT < 1) {
        if (top < NB + base() + 1) return kHeapFull;
        cell(base() + 1) = NB;
        for (int k = 0; k < NB; ++k) cell(base() + 2 + k) = s.heap(2 + NB - k);
        list = &cell(base() + 1);
        return kOk;
    }

    int N0 = 0;
    float dsq;
    st = Tile4Nearest(s, start, s.EPS, X, Y, N0, dsq);
    NEAR = N0;
    if (st != kOk) return st;

    int choice = 0;
    bool tie = false;
    if ((st = Tile4FirstNeighbour(s, X, Y, N0, choice, tie)) != kOk) return st;

    int S = top;
    int C = N0;
    for (;;) {
        const int PREV = C;
        C = choice;
        if (S < base() + 2) {
            if (own) return kHeapFull;
            // Collecting can only lower LFREE and leaves the stack at the top alone, so the walk
            // simply goes on.
            Tile4Collect(s);
            ++s.NGCOL;
            if (S < base() + 2) return kHeapFull;
        }
        if (C == 0) return kCheckProbeNoChoice;
        float QX, QY;
        Tile4Reference(s, C, X, Y, QX, QY);
        Crossing k;  // a probe changes no list: only the next neighbour is wanted
        st = C > 0 ? CrossTile<false>(s, HeapCycle{s, s.block(C)}, PREV, false, X, Y, QX, QY, choice, tie, k)
                   : CrossTile<false>(s, SideCycle{s.SIDES, -C}, PREV, false, X, Y, QX, QY, choice, tie, k);
        if (st != kOk) return st;
        cell(S) = C;
        --S;
        if (C == N0) break;
    }

    const int b = base();
    const int count = top - S;
    cell(b + 1) = count;
    // Codes were stacked downwards, so N0 comes out first. The room test keeps S at base() + 1 or
    // above, so this upward copy never overwrites a code not yet read.
    for (int k = 0; k < count; ++k) cell(b + 2 + k) = cell(S + 1 + k);
    list = &cell(b + 1);
    return kOk;
}

}  // namespace tile4
