// The entry points of the library: each runs its tool's dialog modally over the caller's session.
#include "IGRFCalculatorDlg.h"
#include "MagCompensationDlg.h"
#include "kv/magtools/MagTools.h"
#include "kv/prompt.h"

int IGRFCalculator(CFileSession* session, int position, CWnd* parent)
{
    CIGRFCalculatorDlg dlg(parent);
    dlg.m_session = session;
    dlg.m_insertPosition = position;
    return dlg.DoModal() == IDOK ? 1 : 0;
}

int MagCompensation(CFileSession* session, CWnd* parent)
{
    CMagCompensationDlg dlg(parent);
    dlg.m_session = session;
    return dlg.DoModal() == IDOK ? 1 : 0;
}

int DerivativesFFT(CFileSession*, CWnd*, int*, int*)
{
    AfxMessageBox("Derivatives by FFT is not available in this version.");
    return 0;
}
