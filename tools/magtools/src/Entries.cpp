// The entry points of the library: each runs its tool's dialog modally over the caller's session.
#include "DerivativesFFTDlg.h"
#include "IGRFCalculatorDlg.h"
#include "MagCompensationDlg.h"
#include "kv/magtools/MagTools.h"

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

int DerivativesFFT(CFileSession* session, CWnd* parent, int* nodesU, int* nodesV)
{
    CDerivativesFFTDlg dlg(parent);
    dlg.m_session = session;
    if (dlg.DoModal() != IDOK) return 0;
    if (nodesU) *nodesU = dlg.m_nodesU;
    if (nodesV) *nodesV = dlg.m_nodesV;
    return 1;
}
