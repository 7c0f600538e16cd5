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
    std::vector<int> List(int code) const { return tile4::Tile4List(s, code); }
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

// Every accepted point has one live block, at its LPT address; every boundary side has a list; relations are
// symmetric; no list holds a code twice or a zero.
inline ::testing::AssertionResult StoreIsSound(const tile4::Store& s)
{
    std::map<int, std::vector<int>> live;  // owner -> list
    std::map<int, int> at;  // point -> block address
    for (int a = s.LBASE; a < s.LFREE; a += s.heap(a + 1) + 2) {
        const int owner = s.heap(a);
        if (owner == 0) continue;
        if (owner < 0 || live.count(owner)) return ::testing::AssertionFailure() << "bad live block for " << owner;
        live[owner] = std::vector<int>(&s.heap(a + 2), &s.heap(a + 2) + s.heap(a + 1));
        at[owner] = a;
    }
    int accepted = 0;
    for (int i = 1; i <= s.NPT; ++i) {
        if (s.lpt(i) <= 0) continue;
        ++accepted;
        if (!at.count(i) || at[i] != s.lpt(i)) return ::testing::AssertionFailure() << "point " << i;
    }
    if (accepted != s.NACPT) return ::testing::AssertionFailure() << "NACPT " << s.NACPT << " vs " << accepted;
    if (accepted > 0)
        for (int j = 1; j <= s.NCN; ++j)
            if (s.lcn(j) > 0) live[-j] = tile4::Tile4List(s, -j);
    for (const auto& [owner, list] : live) {
        std::set<int> seen;
        for (const int c : list) {
            if (c == 0 || !seen.insert(c).second)
                return ::testing::AssertionFailure() << "list of " << owner << " holds " << c << " badly";
            if (!live.count(c)) return ::testing::AssertionFailure() << owner << " lists dead " << c;
            const std::vector<int>& back = live[c];
            if (std::find(back.begin(), back.end(), owner) == back.end())
                return ::testing::AssertionFailure() << c << " does not list " << owner;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace t4test
