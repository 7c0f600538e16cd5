// The entry point of the library: the filter dialog, run modally over the caller's session.
#include "FilterDlg.h"
#include "kv/filtertool/FilterTool.h"

int DoFilterTool(CFileSession* session)
{
    CFilterDlg dlg(nullptr);
    dlg.m_session = session;
    return dlg.DoModal();
}
