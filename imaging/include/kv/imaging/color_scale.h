#pragma once
// Colour scales: a spectrum of 1541 colours and a ramp of 184 greys, and scales spread evenly over them or
// between two of their colours. Every function works on the caller's array and keeps no state between calls.
// Colours are COLORREF values (red in the low byte). Entry 0 of a scale is the colour of the data minimum.
#include <vector>

#include "kv/export.h"
#include "kv/message.h"
#include "kv/sys/types.h"

// The order of a scale: 1 ascending (the first colour has the lower table index), anything else descending.
constexpr int kColorOrderAscending = 1;

// The colour distribution dialog's notification to its caller: WM_USER with this text in lParam and the kind
// (0 or 10 a colour scale, 1 or 11 a grey scale) in wParam.
constexpr const char* kColorScaleApplyText = "ColorScale Apply";

// count colours spread over the whole spectrum (or grey table); the array is emptied first. A count of 1 gives
// one colour (the first spectrum colour, the lightest grey); 0 or less leaves the array empty. Returns 0.
KV_EXPORT_C int GetDefaultColorScale(std::vector<COLORREF>* colors, int count, int order);
KV_EXPORT_C int GetDefaultGrayDistribution(std::vector<COLORREF>* colors, int count, int order);
// count colours between two spectrum colours (or greys). When either colour is outside the table or count is
// below 1, returns 0 and leaves the array as it was; else returns count.
KV_EXPORT_C int GetColorScale(COLORREF first, COLORREF second, std::vector<COLORREF>* colors, int count, int order);
KV_EXPORT_C int GetGrayDistribution(COLORREF first, COLORREF second, std::vector<COLORREF>* colors, int count,
                                    int order);
// Greys when *first is grey, colours otherwise; on success *first receives the lower-index colour and *second
// the higher-index one.
KV_EXPORT_C int GetColorOrGrayDistribution(COLORREF* first, COLORREF* second, std::vector<COLORREF>* colors, int count,
                                           int order);
KV_EXPORT_C int ColorInRange(COLORREF color);
// By the red component alone, as the grey index is defined.
KV_EXPORT_C int GrayInRange(COLORREF color);
KV_EXPORT_C int IsColorGray(COLORREF color);
// 1 when the first colour's table index is below the second's (grey indices when the first is grey).
KV_EXPORT_C int GetColorOrderType(COLORREF first, COLORREF second);
KV_EXPORT_C int GetTotalNumberOfColors();
KV_EXPORT_C int GetTotalNumberOfGrays();
KV_EXPORT_C COLORREF GetDarkColor();
KV_EXPORT_C COLORREF GetLightColor();

// The colour distribution dialog: the user picks the colours of the maximum and the minimum on the spectrum or
// the grey table, saves and loads colour files, and applies the scale to the caller's array, after which
// notify receives the "ColorScale Apply" notification. mode 0 colours only, 1 greys only, 2 both. Returns the
// dialog's result (IDCANCEL from Close).
KV_EXPORT_C int GetColorScaleDlgModal(HWND notify, std::vector<COLORREF>* target, int count, int fixedCount, int mode,
                                      int order);
