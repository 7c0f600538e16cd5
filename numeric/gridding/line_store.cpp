// The survey line store and its spacing measures.
#include <cmath>
#include <limits>
#include <utility>

#include "kv/gridding/grid_layout.h"

namespace kvgrid {

namespace {
// Marks "no value". 1e30 still fits a float, whose largest value is about 3.4e38, so both
// precisions use the same mark.
template <class T>
T Blank()
{
    return static_cast<T>(1e30);
}

// Uses x and y only, so two locations that differ just in z are at distance 0.
template <class T>
T PlanarDistance(const T* a, const T* b)
{
    const T dx = a[0] - b[0], dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

// Frees from the inside out: the triples are reached through the pointer array and the array
// through the record. Arrays not made with new[], or shared between two lines, would break this.
template <class T>
LineStore<T>::~LineStore()
{
    for (Record* line : profiles) {
        for (int i = 0; i < line->count; ++i) delete[] line->locations[i];
        delete[] line->locations;
        delete line;
    }
}

// Copies no coordinates and checks nothing, so count must match the array. A line's index is its
// position in order of adding.
template <class T>
void LineStore<T>::SetProfile(T** locations, int count, std::string name)
{
    auto* line = new Record;
    line->locations = locations;
    line->count = count;
    line->name = std::move(name);
    profiles.push_back(line);
}

template <class T>
int LineStore<T>::GetNumProfiles() const
{
    return static_cast<int>(profiles.size());
}

template <class T>
std::int32_t LineStore<T>::GetNumLocations(int line) const
{
    const Record* r = GetProfile(line);
    return r ? r->count : -1;
}

template <class T>
typename LineStore<T>::Record* LineStore<T>::GetProfile(int line) const
{
    if (line < 0 || line >= GetNumProfiles()) return nullptr;
    return profiles[static_cast<std::size_t>(line)];
}

// A NaN coordinate fails both comparisons and is passed over. A bad coord leaves the empty result,
// min above max.
template <class T>
void LineStore<T>::GetMinMaxCoord(int coord, T& min, T& max) const
{
    min = Blank<T>();
    max = -Blank<T>();
    if (coord < 0 || coord > 2) return;
    for (const Record* line : profiles)
        for (int i = 0; i < line->count; ++i) {
            const T value = line->locations[i][coord];
            if (value < min) min = value;
            if (value > max) max = value;
        }
}

// Compares squares and takes one root at the end. Squares that overflow or are NaN never replace
// the starting infinity, so if no pair gives a finite square the result is infinity, not 1e30.
template <class T>
T LineStore<T>::CalculDistBtwLines(int i, int j) const
{
    const Record* a = GetProfile(i);
    const Record* b = GetProfile(j);
    if (!a || !b) return 0;
    if (a->count < 1 || b->count < 1) return Blank<T>();
    // The smallest squared distance over every pair; its root is the smallest distance.
    T best = std::numeric_limits<T>::infinity();
    for (int p = 0; p < a->count; ++p) {
        const T* pa = a->locations[p];
        for (int q = 0; q < b->count; ++q) {
            const T* pb = b->locations[q];
            const T dx = pa[0] - pb[0], dy = pa[1] - pb[1];
            const T d2 = dx * dx + dy * dy;
            if (d2 < best) best = d2;
        }
    }
    return std::sqrt(best);
}

// A repeated location gives 0.
template <class T>
T LineStore<T>::CalculMinDistBtwLocations(int line) const
{
    const Record* r = GetProfile(line);
    if (!r) return 0;
    T best = Blank<T>();
    for (int k = 1; k < r->count; ++k) {
        const T d = PlanarDistance(r->locations[k], r->locations[k - 1]);
        if (d < best) best = d;
    }
    return best;
}

template <class T>
T LineStore<T>::CalculAverDistBtwLocations(int line) const
{
    const Record* r = GetProfile(line);
    // A line of fewer than two locations has no spacing.
    if (!r || r->count < 2) return 0;
    T sum = 0;
    for (int k = 1; k < r->count; ++k) sum += PlanarDistance(r->locations[k], r->locations[k - 1]);
    // A line of n locations has n - 1 spacings: 11 locations 10 apart sum to 100, and 100 / 10
    // gives 10.
    return sum / static_cast<T>(r->count - 1);
}

// The header declares these instantiations extern and the member bodies are visible only here, so
// other units link against these two.
template class LineStore<double>;
template class LineStore<float>;

}  // namespace kvgrid

CProfileGeometry_dbl::CProfileGeometry_dbl() = default;
CProfileGeometry_dbl::~CProfileGeometry_dbl() = default;
CProfileGeometry::CProfileGeometry() = default;
CProfileGeometry::~CProfileGeometry() = default;
