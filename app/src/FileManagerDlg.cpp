/*
 * Lists the open sessions and lets the user activate, hide or close them. Row i stands for the
 * session at index i of the application's list, so the rows are rebuilt by FillRows whenever
 * sessions may have gone, while SetImages only renews pictures and the selection. The handlers
 * work on the application object and its sessions directly; the dialog keeps no session pointers
 * between calls.
 */
#include "FileManagerDlg.h"

#include <QLabel>

#include <algorithm>

#include "app_resources.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"

namespace {
// The table and OnInitDialog both use these, in dialog units. The icon is found by its position,
// so its place must not be written separately in either.
constexpr int kListWidth = 245, kListHeight = 127, kIconX = 270, kIconY = 96;
const KVDialogResource
    fileManager(KVDialogTemplate{CFileManagerDlg::IDD,
                                 "File Manager",
                                 316,
                                 152,
                                 "MS Sans Serif",
                                 8,
                                 DS_MODALFRAME,
                                 {
                                     {IDOK, KVCtl::PushButton, "OK", 259, 131, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                                     {-1, KVCtl::Static, "Select File:", 7, 7, 60, 8, SS_LEFT},
                                     {IDC_FM_ACTIVATE, KVCtl::PushButton, "&Activate", 259, 18, 50, 14, WS_TABSTOP},
                                     {IDC_FM_CLOSE, KVCtl::PushButton, "&Close", 259, 36, 50, 14, WS_TABSTOP},
                                     {IDC_FM_HIDE, KVCtl::PushButton, "&Hide", 259, 54, 50, 14, WS_TABSTOP},
                                     {IDC_FM_HIDE_ALL, KVCtl::PushButton, "Hi&de All", 259, 72, 50, 14, WS_TABSTOP},
                                     {IDC_FM_LIST, KVCtl::ListView, "", 7, 18, kListWidth, kListHeight,
                                      LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
                                     {-1, KVCtl::Static, "", kIconX, kIconY, 21, 20, SS_ICON},
                                 }});

bool anyShown(const CFileSession* s)
{
    return s->GetSSShowStatus() || s->GetPlotShowStatus() || s->GetGridShowStatus();
}

// Hides each shown view of the listed sessions. Hiding a session's last view may close a file, so each session is
// looked up again before it is touched.
void hideViews(CKavrelApp& app, const std::vector<CFileSession*>& which)
{
    // Only the pointer's value is compared with the list, so a session destroyed by an earlier
    // step is not dereferenced. The break leaves the loop over views; the next session still gets
    // its turn.
    for (CFileSession* s : which) {
        for (int view = 0; view < 3; ++view) {
            const auto& list = app.GetSessionList();
            if (std::find(list.begin(), list.end(), s) == list.end()) break;
            if (view == 0 && s->GetSSShowStatus()) s->ShowSS(0);
            if (view == 1 && s->GetPlotShowStatus()) s->ShowPlotter(0);
            if (view == 2 && s->GetGridShowStatus()) s->ShowGrid(0);
        }
    }
    // After the hiding, the active session may have no view left, so another one with a view is
    // looked for.
    app.SelectActiveSession();
}
}  // namespace

BEGIN_MESSAGE_MAP(CFileManagerDlg, CDialog)
ON_BN_CLICKED(IDC_FM_ACTIVATE, &CFileManagerDlg::OnActivate)
ON_BN_CLICKED(IDC_FM_CLOSE, &CFileManagerDlg::OnCloseFiles)
ON_BN_CLICKED(IDC_FM_HIDE, &CFileManagerDlg::OnHide)
ON_BN_CLICKED(IDC_FM_HIDE_ALL, &CFileManagerDlg::OnHideAll)
END_MESSAGE_MAP()

CFileManagerDlg::CFileManagerDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CFileManagerDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_FM_LIST, m_fileList);
}

BOOL CFileManagerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // One column as wide as the list (its size in the table; the window is laid out only when shown).
    CRect rect(0, 0, kListWidth, kListHeight);
    // MapDialogRect turns dialog units into pixels, which is what the column width is given in.
    MapDialogRect(&rect);
    m_fileList.InsertColumn(0, "Files", LVCFMT_CENTER, rect.Width() - 4);
    KVRegisterAppPictures();
    // The strip is cut into pictures 16 pixels wide with magenta as the transparent colour; their
    // order must follow ImageActive, ImageShown, ImageHidden.
    m_images.Create(kFileStateBitmap, 16, 1, RGB(255, 0, 255));
    m_fileList.SetImageList(&m_images, LVSIL_SMALL);
    // The icon beside the buttons (its static has no id of its own: it is found where the table puts it).
    if (m_icon.LoadBitmap(kFileManagerIcon)) {
        // Only the top left corner is compared, so a rectangle of one unit is enough.
        CRect at(kIconX, kIconY, kIconX + 1, kIconY + 1);
        MapDialogRect(&at);
        for (QLabel* label : Widget()->findChildren<QLabel*>())
            if (label->geometry().topLeft() == QPoint(at.left, at.top))
                if (auto* icon = dynamic_cast<CStatic*>(CWnd::FromWidget(label))) icon->SetBitmap(&m_icon);
    }
    FillRows();
    return TRUE;
}

void CFileManagerDlg::FillRows()
{
    m_fileList.DeleteAllItems();
    CKavrelApp* app = KavrelApp();
    if (!app) return;
    const auto& sessions = app->GetSessionList();
    for (std::size_t i = 0; i < sessions.size(); ++i)
        m_fileList.InsertItem(static_cast<int>(i), sessions[i]->GetFileName());
    SetImages();
}

// The active row gets its own picture even if all its views are hidden. The loop stops at the
// shorter of rows and sessions, so a list that is out of step is not read past its end. Selecting
// the active row does not deselect others.
void CFileManagerDlg::SetImages()
{
    CKavrelApp* app = KavrelApp();
    if (!app) return;
    const auto& sessions = app->GetSessionList();
    for (int i = 0; i < m_fileList.GetItemCount() && i < static_cast<int>(sessions.size()); ++i) {
        if (i == app->GetActiveIndex()) {
            m_fileList.SetItemImage(i, ImageActive);
            m_fileList.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        } else {
            m_fileList.SetItemImage(i, anyShown(sessions[static_cast<std::size_t>(i)]) ? ImageShown : ImageHidden);
        }
    }
}

void CFileManagerDlg::OnActivate()
{
    CKavrelApp* app = KavrelApp();
    const std::vector<int> rows = m_fileList.SelectedItems();
    // With several rows selected only the first is activated.
    if (app && !rows.empty()) app->ShowSessionViews(rows.front());
    SetImages();
}

void CFileManagerDlg::OnCloseFiles()
{
    CKavrelApp* app = KavrelApp();
    if (!app) return;
    // Each close moves the later files up by one.
    const std::vector<int> rows = m_fileList.SelectedItems();
    // With rows 1 and 3 selected, the first pass closes 1 and the second closes 3 - 1 = 2, where
    // the former session 3 now is. This needs the rows in ascending order, and it holds because
    // CloseSession removes the session whatever the user answers about saving.
    for (std::size_t n = 0; n < rows.size(); ++n) {
        app->CloseSession(rows[n] - static_cast<int>(n));
        app->SelectActiveSession();
    }
    FillRows();
}

void CFileManagerDlg::OnHide()
{
    CKavrelApp* app = KavrelApp();
    if (!app) return;
    // The rows are turned into session pointers before anything is hidden, since a file closed on
    // the way would shift the indexes.
    std::vector<CFileSession*> which;
    for (int row : m_fileList.SelectedItems())
        if (row < static_cast<int>(app->GetSessionList().size()))
            which.push_back(app->GetSessionList()[static_cast<std::size_t>(row)]);
    hideViews(*app, which);
    FillRows();
}

void CFileManagerDlg::OnHideAll()
{
    CKavrelApp* app = KavrelApp();
    if (!app) return;
    // This is a copy: GetSessionList returns the live list, which may shrink while hideViews walks
    // through it.
    const std::vector<CFileSession*> all = app->GetSessionList();
    hideViews(*app, all);
    // A file closed on the way leaves fewer rows.
    if (app->GetSessionList().size() != all.size())
        FillRows();
    else
        SetImages();
}
