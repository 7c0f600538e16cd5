#pragma once
// The two colour tables and the routines that derive scales from them.
#include <vector>

#include "kv/sys/types.h"

class CColorTable {
public:
    CColorTable();
    virtual ~CColorTable();

    COLORREF m_grays[184];
    COLORREF m_colors[1541];
    COLORREF m_clrDark = RGB(50, 0, 0);
    COLORREF m_clrLight = RGB(255, 192, 192);
    int m_nColors = 1541;
    int m_nGrays = 184;

    // The position of a colour in the spectrum (-1 or below 0 when it is not a spectrum colour).
    static int ColorIndex(COLORREF c);
    // The red component minus 54.
    static int GrayIndex(COLORREF c);
    bool IsSpectrumIndex(int i) const { return i >= 0 && i < m_nColors; }
    bool IsGrayIndex(int i) const { return i >= 0 && i < m_nGrays; }

    // n colours over the whole table; n of 1 gives one colour, n below 1 an empty array.
    void SpreadColors(std::vector<COLORREF>& out, int n, int order) const;
    void SpreadGrays(std::vector<COLORREF>& out, int n, int order) const;
    // n colours between c1 and c2; 0 with out untouched when a colour is outside the table or n is below 1.
    // c1 receives the low colour and c2 the high one.
    int ColorsBetween(COLORREF& c1, COLORREF& c2, std::vector<COLORREF>& out, int n, int order) const;
    int GraysBetween(COLORREF& c1, COLORREF& c2, std::vector<COLORREF>& out, int n, int order) const;

private:
    void BuildGrays();
    void BuildSpectrum();
};
