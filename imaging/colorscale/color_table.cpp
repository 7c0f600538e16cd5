/*
 * Builds a 1541-colour spectrum and a 184-step grey ramp in the constructor and derives scales
 * from them by index. The Spread methods pick entries across a whole table. The Between methods
 * turn two colours into indices, check both and hand the work to one shared routine. ColorIndex
 * and GrayIndex undo the two build methods, so the constants on both sides must change together.
 */
#include "color_table.h"

#include <cmath>

namespace {

// A table index reached by stepping with a single-precision step from 0; the product is formed in double.
int Stepped(int i, float step)
{
    // The product can fall just short of a whole number: 1540 / 45 rounds down in single
    // precision, so i = 45 gives 1539, not 1540.
    return static_cast<int>(std::trunc(static_cast<double>(i) * static_cast<double>(step)));
}

// n entries of table t between indices i1 and i2 (both inside t), n at least 1.
void Between(const COLORREF* t, int i1, int i2, COLORREF& c1, COLORREF& c2, std::vector<COLORREF>& out, int n,
             int order)
{
    int lo = i1, hi = i2;
    COLORREF low = c1, high = c2;
    if (!(i1 < i2)) {
        lo = i2;
        hi = i1;
        low = c2;
        high = c1;
    }
    const bool ascending = order == 1;
    out.assign(static_cast<std::size_t>(n), 0);
    if (n == 1) {
        out[0] = ascending ? low : high;
    } else {
        const int f = hi - lo + 1;
        if (f > n) {
            // The ends are the colours passed in; only the inner entries come from the table. With
            // indices 0 to 9 and n = 4 the step is 3, so the inner entries are 3 and 6.
            const float x = static_cast<float>(static_cast<double>(hi - lo) / (n - 1));
            out[0] = ascending ? low : high;
            for (int i = 1; i <= n - 2; ++i) out[i] = t[lo + Stepped(ascending ? i : n - 1 - i, x)];
            out[n - 1] = ascending ? high : low;
        } else {
            // The range has no more than n entries, so its end colours are repeated to fill up: 3
            // entries for n = 8 leave 5, of which 2 go before and 3 after.
            const int p = n - f;
            const int lead = p / 2;
            const int trail = p - lead;
            int k = 0;
            for (int i = 0; i < lead; ++i) out[k++] = ascending ? low : high;
            for (int i = 0; i < f; ++i) out[k++] = ascending ? t[lo + i] : t[hi - i];
            for (int i = 0; i < trail; ++i) out[k++] = ascending ? high : low;
        }
    }
    c1 = low;
    c2 = high;
}

}  // namespace

CColorTable::CColorTable()
{
    BuildGrays();
    BuildSpectrum();
}

CColorTable::~CColorTable() = default;

void CColorTable::BuildGrays()
{
    for (int i = 0; i < 184; ++i) m_grays[i] = RGB(i + 54, i + 54, i + 54);
}

void CColorTable::BuildSpectrum()
{
    // The segments add up to 134 + 5 * 255 + 132 = 1541, the array's size. Each stops one short of
    // the colour that opens the next, so no colour occurs twice.
    int p = 0;
    for (int k = 0; k < 134; ++k) m_colors[p++] = RGB(121 + k, 0, 0);
    for (int k = 0; k < 255; ++k) m_colors[p++] = RGB(255, k, 0);
    for (int k = 0; k < 255; ++k) m_colors[p++] = RGB(255 - k, 255, 0);
    for (int k = 0; k < 255; ++k) m_colors[p++] = RGB(0, 255, k);
    for (int k = 0; k < 255; ++k) m_colors[p++] = RGB(0, 255 - k, 255);
    for (int k = 0; k < 255; ++k) m_colors[p++] = RGB(k, 0, 255);
    for (int k = 0; k < 132; ++k) m_colors[p++] = RGB(255, k, 255);
}

int CColorTable::ColorIndex(COLORREF c)
{
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    // Black gives 0 - 121 = -121, which is why callers test the whole index range and not just for
    // -1.
    if (r < 255 && g == 0 && b == 0) return r - 121;
    if (r == 255 && b == 0) return 134 + g;
    if (g == 255 && b == 0) return 644 - r;
    if (r == 0 && g == 255) return 644 + b;
    if (r == 0 && b == 255) return 1154 - g;
    if (g == 0 && b == 255) return 1154 + r;
    if (r == 255 && b == 255 && g < 132) return 1409 + g;
    return -1;
}

int CColorTable::GrayIndex(COLORREF c)
{
    return GetRValue(c) - 54;
}

void CColorTable::SpreadColors(std::vector<COLORREF>& out, int n, int order) const
{
    out.clear();
    if (n < 1) return;
    out.resize(static_cast<std::size_t>(n));
    if (n == 1) {
        out[0] = m_colors[0];
        return;
    }
    const float step = static_cast<float>(static_cast<double>(m_nColors - 1) / (n - 1));
    for (int i = 0; i < n; ++i) out[i] = m_colors[Stepped(order == 1 ? i : n - 1 - i, step)];
}

void CColorTable::SpreadGrays(std::vector<COLORREF>& out, int n, int order) const
{
    out.clear();
    if (n < 1) return;
    out.resize(static_cast<std::size_t>(n));
    if (n == 1) {
        out[0] = m_grays[m_nGrays - 1];
        return;
    }
    // The remainder is skipped at the dark end so that the lightest grey is reached: n = 46 gives
    // q = 4 and r = 3, hence entries 3 to 183.
    const int q = (m_nGrays - 1) / (n - 1);
    const int r = (m_nGrays - 1) % (n - 1);
    for (int i = 0; i < n; ++i) out[i] = m_grays[r + (order == 1 ? i : n - 1 - i) * q];
}

int CColorTable::ColorsBetween(COLORREF& c1, COLORREF& c2, std::vector<COLORREF>& out, int n, int order) const
{
    const int i1 = ColorIndex(c1), i2 = ColorIndex(c2);
    if (!IsSpectrumIndex(i1) || !IsSpectrumIndex(i2) || n < 1) return 0;
    Between(m_colors, i1, i2, c1, c2, out, n, order);
    return n;
}

int CColorTable::GraysBetween(COLORREF& c1, COLORREF& c2, std::vector<COLORREF>& out, int n, int order) const
{
    const int i1 = GrayIndex(c1), i2 = GrayIndex(c2);
    if (!IsGrayIndex(i1) || !IsGrayIndex(i2) || n < 1) return 0;
    Between(m_grays, i1, i2, c1, c2, out, n, order);
    return n;
}
