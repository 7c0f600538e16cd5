#pragma once
// Driving the controls of a dialog that is up in a test: texts of boxes, choices of drop-down lists as a user
// makes them, and a press of the default button that must be refused with a message.
#include <gtest/gtest.h>

#include <string>

#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

namespace sstest {

inline std::string Text(CWnd& dlg, int id)
{
    return dlg.GetDlgItem(id)->GetWindowText();
}
inline void Put(CWnd& dlg, int id, const std::string& text)
{
    dlg.GetDlgItem(id)->SetWindowText(text);
}
inline CComboBox& List(CWnd& dlg, int id)
{
    return *dynamic_cast<CComboBox*>(dlg.GetDlgItem(id));
}
inline std::string Chosen(CWnd& dlg, int id)
{
    CComboBox& l = List(dlg, id);
    return l.GetCurSel() < 0 ? "" : l.GetLBText(l.GetCurSel());
}
// Picks an entry; the list tells its owner as it does for a user's choice.
inline void Pick(CWnd& dlg, int id, int index)
{
    List(dlg, id).SetCurSel(index);
    List(dlg, id).KVNotifyParent(CBN_SELCHANGE);
}
// Presses the default button, expecting this message; the dialog stays open.
inline void Refused(CDialog& dlg, const std::string& message)
{
    kvtest::Responder r;
    r.Expect(message, IDOK);
    kvtest::ClickItem(&dlg, IDOK);
    EXPECT_TRUE(r.Done()) << message;
    EXPECT_FALSE(dlg.KVEnded()) << message;
}

}  // namespace sstest
