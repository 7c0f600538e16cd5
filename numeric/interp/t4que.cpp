// TILE4 queries: the natural neighbours that a point would have if it were inserted.
#include "tile4.h"

namespace tile4 {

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
            Tile4Collect(s);
            ++s.NGCOL;
            if (S < base() + 2) return kHeapFull;
        }
        if (C == 0) return kCheckProbeNoChoice;
        float QX, QY;
        Tile4Reference(s, C, X, Y, QX, QY);
        const int A = s.block(C);
        const int n = s.heap(A + 1);
        int p = 0;
        for (int k = 1; k <= n; ++k)
            if (s.heap(A + 1 + k) == PREV) {
                p = k;
                break;
            }
        if (p == 0) return kCheckProbePrevMissing;

        choice = 0;
        float cv = 0.0f;
        int idx = p;
        for (int steps = 0;; ++steps) {
            if (steps > 2 * n) return kCheckEndlessProbeScan;
            idx = idx == n ? 1 : idx + 1;
            const int e = s.heap(A + 1 + idx);
            float V;
            int sense;
            if ((st = Tile4Bisect(s, X, Y, QX, QY, e, V, sense)) != kOk) return st;
            if (choice == 0) {
                if (sense == 1) choice = e, cv = V;
                continue;
            }
            if (sense <= 0) break;
            if (V < cv)
                choice = e, cv = V;
            else
                break;
        }
        cell(S) = C;
        --S;
        if (C == N0) break;
    }

    const int b = base();
    const int count = top - S;
    cell(b + 1) = count;
    for (int k = 0; k < count; ++k) cell(b + 2 + k) = cell(S + 1 + k);
    list = &cell(b + 1);
    return kOk;
}

}  // namespace tile4
