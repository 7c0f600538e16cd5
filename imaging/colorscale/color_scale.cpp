/*
 * Offers the colour and gray table as free functions that keep no state: those that need the table
 * build a CColorTable for the call and pass the work on. A null pointer argument gives 0 and
 * touches nothing. The two functions for default scales return 0 on success as well, so their
 * result tells a caller nothing.
 */
#include "kv/imaging/color_scale.h"

#include "color_table.h"

int GetDefaultColorScale(std::vector<COLORREF>* colors, int count, int order)
{
    if (!colors) return 0;
    // Swapping with an empty vector also gives back the old storage, which clear() would keep.
    std::vector<COLORREF>().swap(*colors);
    CColorTable().SpreadColors(*colors, count, order);
    return 0;
}

int GetDefaultGrayDistribution(std::vector<COLORREF>* colors, int count, int order)
{
    if (!colors) return 0;
    std::vector<COLORREF>().swap(*colors);
    CColorTable().SpreadGrays(*colors, count, order);
    return 0;
}

int GetColorScale(COLORREF first, COLORREF second, std::vector<COLORREF>* colors, int count, int order)
{
    if (!colors) return 0;
    return CColorTable().ColorsBetween(first, second, *colors, count, order);
}

int GetGrayDistribution(COLORREF first, COLORREF second, std::vector<COLORREF>* colors, int count, int order)
{
    if (!colors) return 0;
    return CColorTable().GraysBetween(first, second, *colors, count, order);
}

int GetColorOrGrayDistribution(COLORREF* first, COLORREF* second, std::vector<COLORREF>* colors, int count, int order)
{
    if (!first || !second || !colors) return 0;
    const CColorTable table;
    // Works on copies, so the caller's two colours change only when a scale was made. The first
    // colour alone decides between grays and colours.
    COLORREF c1 = *first, c2 = *second;
    const int n = IsColorGray(c1) ? table.GraysBetween(c1, c2, *colors, count, order)
                                  : table.ColorsBetween(c1, c2, *colors, count, order);
    if (n == 0) return 0;
    *first = c1;
    *second = c2;
    return n;
}

int ColorInRange(COLORREF color)
{
    return CColorTable().IsSpectrumIndex(CColorTable::ColorIndex(color)) ? 1 : 0;
}

int GrayInRange(COLORREF color)
{
    return CColorTable().IsGrayIndex(CColorTable::GrayIndex(color)) ? 1 : 0;
}

int IsColorGray(COLORREF color)
{
    return GetRValue(color) == GetGValue(color) && GetGValue(color) == GetBValue(color) ? 1 : 0;
}

int GetColorOrderType(COLORREF first, COLORREF second)
{
    // The first colour picks the index used for both; equal indexes give 0.
    if (IsColorGray(first)) return CColorTable::GrayIndex(first) < CColorTable::GrayIndex(second) ? 1 : 0;
    return CColorTable::ColorIndex(first) < CColorTable::ColorIndex(second) ? 1 : 0;
}

int GetTotalNumberOfColors()
{
    return CColorTable().m_nColors;
}

int GetTotalNumberOfGrays()
{
    return CColorTable().m_nGrays;
}

COLORREF GetDarkColor()
{
    return CColorTable().m_clrDark;
}

COLORREF GetLightColor()
{
    return CColorTable().m_clrLight;
}
