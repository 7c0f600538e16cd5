#pragma once
// A TILE4 store with its own arrays, for tests, and a checker of the store's invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tile4.h"

namespace t4test {

struct OwnedStore {
    std::vector<float> cn, pt;
    std::vector<int> lcn, lpt, heap;
    tile4::Store s;

    // A rectangular window and the points (x0, y0, x1, y1, ...), not yet built.
    OwnedStore(float xmin, float xmax, float ymin, float ymax, const std::vector<float>& xy, int ltop,
               float epsw = 0.0f, float eps = 1.0e-5f, int ncn = 4)
        : cn(3 * std::size_t(ncn)),
          pt(xy),
          lcn(std::size_t(ncn)),
          lpt(std::max<std::size_t>(1, xy.size() / 2)),
          heap(std::size_t(ltop))
    {
        boxStatus = tile4::Tile4Box(cn.data(), ncn, xmin, xmax, ymin, ymax);
        s.CN = cn.data();
        s.NCN = ncn;
        s.LCN = lcn.data();
        s.PT = pt.data();
        s.NPT = int(xy.size() / 2);
        s.LPT = lpt.data();
        s.HEAP = heap.data();
        s.LTOP = ltop;
        s.EPSW = epsw;
        s.EPS = eps;
    }
    int Build(tile4::WalkHint* hint = nullptr) { return tile4::Tile4Build(s, hint); }
    std::vector<int> List(int code) const
    {
        const int a = s.block(code);
        return std::vector<int>(&s.heap(a + 2), &s.heap(a + 2) + s.heap(a + 1));
    }
    int boxStatus = 0;
};

// The cyclic list l starts at any entry: rotate it so that it starts with its smallest code.
inline std::vector<int> Canonical(std::vector<int> l)
{
    if (l.empty()) return l;
    auto it = std::min_element(l.begin(), l.end());
    std::rotate(l.begin(), it, l.end());
    return l;
}

inline bool SameCycle(const std::vector<int>& a, const std::vector<int>& b)
{
    return Canonical(a) == Canonical(b);
}

// Every accepted point and every boundary side has one live block, at its LPT/LCN address; relations are symmetric;
// no list holds a code twice or a zero.
inline ::testing::AssertionResult StoreIsSound(const tile4::Store& s)
{
    std::map<int, int> live;  // owner -> address
    for (int a = s.LBASE; a < s.LFREE; a += s.heap(a + 1) + 2) {
        const int owner = s.heap(a);
        if (owner == 0) continue;
        if (live.count(owner)) return ::testing::AssertionFailure() << "two live blocks for " << owner;
        live[owner] = a;
    }
    int accepted = 0;
    for (int i = 1; i <= s.NPT; ++i) {
        if (s.lpt(i) <= 0) continue;
        ++accepted;
        if (!live.count(i) || live[i] != s.lpt(i)) return ::testing::AssertionFailure() << "point " << i;
    }
    if (accepted != s.NACPT) return ::testing::AssertionFailure() << "NACPT " << s.NACPT << " vs " << accepted;
    for (const auto& [owner, a] : live) {
        std::set<int> seen;
        for (int k = 0; k < s.heap(a + 1); ++k) {
            const int c = s.heap(a + 2 + k);
            if (c == 0 || !seen.insert(c).second)
                return ::testing::AssertionFailure() << "list of " << owner << " holds " << c << " badly";
            if (!live.count(c)) return ::testing::AssertionFailure() << owner << " lists dead " << c;
            const int b = live[c];
            bool back = false;
            for (int m = 0; m < s.heap(b + 1); ++m) back = back || s.heap(b + 2 + m) == owner;
            if (!back) return ::testing::AssertionFailure() << c << " does not list " << owner;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace t4test
