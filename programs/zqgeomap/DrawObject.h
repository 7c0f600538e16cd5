#pragma once
// A line, symbol or annotation drawn over the map's raster, with the selection frame the view shows around it.
#include <string>

#include "kv/ui/gdi.h"
#include "kv/ui/tracker.h"

class CDrawObject {
public:
    enum Kind { None = 0, Line = 1, Point = 2, Annotation = 3 };
    CDrawObject();
    virtual ~CDrawObject();
    // The frame takes the object's two corners, except on a printer's device context.
    void SyncTracker(CDC* dc);

    CRectTracker tracker;
    int x1 = 0, y1 = 0;
    int x2 = 0, y2 = 0;
    int kind = None;
    int lineStyle = 0;
    int symbol = 0;
    int size = 0;
    COLORREF colour = 0;
    std::string text;
    LOGFONT font{};
};

// A font of the record's face, its height times scale (in single precision, truncated), weight, italic and underline;
// every other field zero. False when it cannot be made.
bool MakeScaledFont(CFont& font, const LOGFONT& record, float scale);
