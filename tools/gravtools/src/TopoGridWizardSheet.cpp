/*
 * Builds the wizard from its three pages, added in the order of the steps.
 */
#include "TopoGridWizardSheet.h"

CTopogGridWizardSheet::CTopogGridWizardSheet(CFileSession* session, CWnd* parent)
    : CPropertySheet("Wizard", parent), m_page1(this), m_page2(this), m_page3(this), m_session(session)
{
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
    SetWizardMode();
}
