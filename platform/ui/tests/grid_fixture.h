#pragma once
// A grid of cells in a window, and an owner that answers for its cells and writes down every other notice
// with the Shift and Ctrl state it sees while the notice runs.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/grid.h"

inline std::ostream& operator<<(std::ostream& os, const CCellRange& r)
{
    return os << "[" << r.minRow << "," << r.minCol << " - " << r.maxRow << "," << r.maxCol << "]";
}
inline std::ostream& operator<<(std::ostream& os, const CCellID& c)
{
    return os << "(" << c.row << "," << c.col << ")";
}

namespace gridtest {

constexpr UINT kGridId = 7005;

struct Notice {
    int code, row, col;
    bool shift, ctrl;
    bool operator==(const Notice& o) const
    {
        return code == o.code && row == o.row && col == o.col && shift == o.shift && ctrl == o.ctrl;
    }
};
inline std::ostream& operator<<(std::ostream& os, const Notice& n)
{
    return os << "(" << n.code << ", " << n.row << ", " << n.col << (n.shift ? ", Shift" : "")
              << (n.ctrl ? ", Ctrl" : "") << ")";
}

class Owner : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<Notice> notices;
    // Runs inside each notice, after it is written down.
    std::function<void(const Notice&)> during;
    // The grid's selected range as each notice saw it.
    std::vector<CCellRange> ranges;
    // The cells asked for, in order.
    std::vector<std::pair<int, int>> asked;
    // Fills a cell; the default gives "row:col" and answers 1.
    std::function<LRESULT(GV_ITEM&)> fill = [](GV_ITEM& item) {
        item.strText = std::to_string(item.row) + ":" + std::to_string(item.col);
        return LRESULT(1);
    };
    void OnCell(NMHDR* hdr, LRESULT* result)
    {
        auto* info = reinterpret_cast<GV_DISPINFO*>(hdr);
        asked.emplace_back(info->item.row, info->item.col);
        *result = fill(info->item);
    }
    void note(NMHDR* hdr)
    {
        auto* nm = reinterpret_cast<NM_GRIDVIEW*>(hdr);
        notices.push_back({static_cast<int>(hdr->code), nm->iRow, nm->iColumn, GetAsyncKeyState(VK_SHIFT) < 0,
                           GetAsyncKeyState(VK_CONTROL) < 0});
        if (auto* grid = dynamic_cast<CGridCtrl*>(CWnd::FromHandle(hdr->hwndFrom)))
            ranges.push_back(grid->GetSelectedRange());
        if (during) during(notices.back());
    }
    void OnNotice(NMHDR* hdr, LRESULT*) { note(hdr); }
};

inline BEGIN_MESSAGE_MAP(Owner, CWnd) ON_NOTIFY(GVN_GETDISPINFO, kGridId, &Owner::OnCell)
    ON_NOTIFY(GVN_SELCHANGING, kGridId, &Owner::OnNotice) ON_NOTIFY(GVN_SELCHANGED, kGridId, &Owner::OnNotice)
        ON_NOTIFY(GVN_SELEXTEND, kGridId, &Owner::OnNotice) ON_NOTIFY(NM_CLICK, kGridId, &Owner::OnNotice)
            ON_NOTIFY(NM_DBLCLK, kGridId, &Owner::OnNotice) ON_NOTIFY(NM_RCLICK, kGridId, &Owner::OnNotice)
                END_MESSAGE_MAP()

    // A virtual grid as the spreadsheet runs it: a heading row and a number column, rows 1..rows and columns
    // 1..cols of 50 by 20 pixels, whole rows selected from the number column. The window shows twelve whole
    // rows below the heading and half of the next.
    struct Grid {
    Owner owner;
    CGridCtrl grid;
    explicit Grid(int rows = 20, int cols = 6, bool show = true, int width = 400)
    {
        owner.Create(nullptr, "grid", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, 300), nullptr, 0);
        grid.Create(CRect(0, 0, width, 300), &owner, kGridId);
        CRect client;
        grid.GetClientRect(&client);
        const int height = 20 * 13 + 10 + (300 - client.Height());  // the scroll bar below the cells
        owner.MoveWindow(0, 0, width, height);
        grid.MoveWindow(0, 0, width, height);
        grid.SetVirtualMode(true);
        grid.SetFixedColumnSelection(true);
        grid.SetColumnCount(cols + 1);
        grid.SetRowCount(rows + 1);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        grid.SetDefaultRowHeight(20);
        for (int c = 0; c <= cols; ++c) grid.SetColumnWidth(c, 50);
        if (show) {
            owner.ShowWindow(SW_SHOW);
            paint();
        }
    }
    void paint()
    {
        grid.Invalidate();
        grid.UpdateWindow();
    }
    CPoint at(int row, int col)
    {
        CRect r;
        EXPECT_TRUE(grid.GetCellRect(row, col, &r)) << row << "," << col;
        return r.CenterPoint();
    }
    // The selected cells, every cell of the grid asked.
    std::set<std::pair<int, int>> selected() const
    {
        std::set<std::pair<int, int>> out;
        for (int r = 0; r < grid.GetRowCount(); ++r)
            for (int c = 0; c < grid.GetColumnCount(); ++c)
                if (grid.IsCellSelected(r, c)) out.insert({r, c});
        return out;
    }
};

// The cells of a union of ranges.
inline std::set<std::pair<int, int>> cells(const std::vector<CCellRange>& ranges)
{
    std::set<std::pair<int, int>> out;
    for (const CCellRange& b : ranges)
        for (int r = b.minRow; r <= b.maxRow; ++r)
            for (int c = b.minCol; c <= b.maxCol; ++c) out.insert({r, c});
    return out;
}

}  // namespace gridtest
