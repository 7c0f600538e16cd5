/*
 * Lets the user edit an annotation's text, font and colour in a modal dialog built from an in-code
 * template. Text moves between control and member only during data exchange, while an accepted
 * font choice is written to the members at once.
 */
#include "AnnotationDlg.h"

#include "ZQGeoMapIds.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/richedit.h"

namespace {
const KVDialogResource
    annotationDialog({int(IDD_ANNOTATION),
                      "Annotations",
                      210,
                      96,
                      "MS Sans Serif",
                      8,
                      DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      {
                          {int(IDC_ANNOTATION_TEXT), KVCtl::RichEdit, "", 7, 7, 139, 78,
                           ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
                          {int(IDC_FONT), KVCtl::PushButton, "&Font", 153, 7, 50, 14, WS_TABSTOP},
                          {IDOK, KVCtl::PushButton, "OK", 153, 53, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                          {IDCANCEL, KVCtl::PushButton, "Cancel", 153, 71, 50, 14, WS_TABSTOP},
                      }});
}  // namespace

BEGIN_MESSAGE_MAP(CAnnotationDlg, CDialog)
ON_BN_CLICKED(IDC_FONT, &CAnnotationDlg::OnFont)
END_MESSAGE_MAP()

CAnnotationDlg::CAnnotationDlg(CWnd* parent) : CDialog(IDD_ANNOTATION, parent)
{
    // The rich edit window class must be registered before the dialog creates its controls, or
    // creation fails.
    AfxInitRichEdit();
}

void CAnnotationDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ANNOTATION_TEXT, m_strText);
}

void CAnnotationDlg::OnFont()
{
    CFontDialog dlg(&m_logFont, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT, nullptr, this);
    // Seeds the colour before the dialog opens; CF_EFFECTS makes it selectable. Cancelling returns
    // early, leaving both font and colour unchanged.
    dlg.m_cf.rgbColors = m_crText;
    if (dlg.DoModal() != IDOK) return;
    dlg.GetCurrentFont(&m_logFont);
    m_crText = dlg.GetColor();
}
