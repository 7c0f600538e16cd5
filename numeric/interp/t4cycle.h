#pragma once
// The two kinds of contiguity list the insertion and probe walks step through: a point's block on the heap and a
// side's linked cycle. Both offer the same view: the entry of a code, the entries after and before an entry, and
// the code at an entry.
#include "tile4.h"

namespace tile4 {

// A point's list: entries 1..n of the block at heap address A.
struct HeapCycle {
    const Store& s;
    int A;
    int size() const { return s.heap(A + 1); }
    int find(int code) const
    {
        const int n = size();
        for (int k = 1; k <= n; ++k)
            if (s.heap(A + 1 + k) == code) return k;
        return 0;
    }
    int next(int k) const { return k == size() ? 1 : k + 1; }
    int prev(int k) const { return k == 1 ? size() : k - 1; }
    int code(int k) const { return s.heap(A + 1 + k); }
};

// A side's list.
struct SideCycle {
    const SideLists& l;
    int side;
    int size() const { return l.Size(side); }
    int find(int code) const { return l.Find(side, code); }
    int next(int e) const { return l.Next(e); }
    int prev(int e) const { return l.Prev(e); }
    int code(int e) const { return l.Code(e); }
};

// Where the edge of a new (or, for a probe, virtual) tile crosses the tile of a neighbour C: the entries of C's list
// after stopPos up to stopIdx are no longer C's neighbours once the point is in; tieStop when the crossing tied with
// the entry at stopIdx.
struct Crossing {
    int stopIdx = 0, stopPos = 0;
    bool tieStop = false;
};

// Steps through C's list c from PREV, the neighbour the walk came from (PREV is cut off too when TIE), to where
// the tile's edge leaves C's tile, and chooses the walk's next neighbour (choice; tie when two entries tie). The
// insertion tells ties apart; a probe takes an entry only when it is strictly nearer.
template <bool insertion, class Cycle>
int CrossTile(const Store& s, const Cycle& c, int PREV, bool TIE, float X, float Y, float QX, float QY, int& choice,
              bool& tie, Crossing& out)
{
    const int n = c.size();
    const int p = c.find(PREV);
    if (p == 0) return insertion ? kCheckPrevMissing : kCheckProbePrevMissing;
    out.stopPos = TIE ? c.prev(p) : p;
    choice = 0;
    tie = false;
    float cv = 0.0f;
    int idx = p;
    for (int steps = 0;; ++steps) {
        if (steps > 2 * n) return insertion ? kCheckEndlessInsertScan : kCheckEndlessProbeScan;
        idx = c.next(idx);
        const int e = c.code(idx);
        float V;
        int sense;
        if (const int st = Tile4Bisect(s, X, Y, QX, QY, e, V, sense); st != kOk) return st;
        if (choice == 0) {
            if (sense == 1) choice = e, cv = V;
            continue;
        }
        if (sense <= 0) break;
        if constexpr (insertion) {
            const float diff = cv - V;
            if (diff > 0.0f) {
                choice = e, cv = V;
            } else {
                if (diff == 0.0f) tie = out.tieStop = true;
                break;
            }
        } else {
            if (V < cv)
                choice = e, cv = V;
            else
                break;
        }
    }
    out.stopIdx = idx;
    return kOk;
}

}  // namespace tile4
