#pragma once
// The positions a dialog's table gives its controls, checked on the dialog as built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv/testing/ui_driver.h"
#include "kv/ui/dialog.h"

namespace imagingtest {

struct Placed {
    int id, x, y, cx, cy;  // dialog units
};

inline void ExpectPlacements(CDialog& dlg, const std::vector<Placed>& controls)
{
    for (const Placed& p : controls) {
        CWnd* control = dlg.GetDlgItem(p.id);
        ASSERT_NE(control, nullptr) << p.id;
        RECT units{p.x, p.y, p.x + p.cx, p.y + p.cy};
        dlg.MapDialogRect(&units);
        const CRect want(units);
        const CRect got = kvtest::Geometry(control);
        EXPECT_EQ(got.left, want.left) << p.id;
        EXPECT_EQ(got.top, want.top) << p.id;
        EXPECT_EQ(got.Width(), want.Width()) << p.id;
        EXPECT_EQ(got.Height(), want.Height()) << p.id;
    }
}

}  // namespace imagingtest
