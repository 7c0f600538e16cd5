/*
 * Lets the user pick survey lines and columns of the loaded file and writes them to a new one.
 * Opening the dialog counts the lines once into m_lines; after that the selected flag of an entry
 * decides which of the two lists shows it, and a move changes flags and then rebuilds both lists.
 * Columns are kept apart in m_columnSelected, switched by clicks on the preview's headings. Either
 * kind of change ends in enableSave, and saving hands both vectors to WriteCut. The reader is
 * borrowed from the main dialog and closed after the count and after a save.
 */
#include "FileCutterDlg.h"

#include <algorithm>

#include "SaveFlow.h"
#include "ToolSetup.h"
#include "XyzConvertDlg.h"
#include "XyzConvertIds.h"
#include "kv/prompt.h"
#include "kv/ui/app.h"
#include "kv/ui/messages.h"
#include "kv/ui/resource.h"

namespace {
// Without WS_TABSTOP the Tab key passes over the four totals, which refillLists fills.
constexpr DWORD kReadOnlyEdit = WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;

// The ids tie this table to the message map and to DoDataExchange, so a changed id has to change
// there too. Labels share -1 because no code looks them up. The two BS_OWNERDRAW buttons have no
// face of their own and rely on WM_DRAWITEM being answered.
const KVDialogResource cutterDialog(KVDialogTemplate{
    int(IDD_FILE_CUTTER),
    "FileCutter",
    448,
    252,
    "MS Sans Serif",
    8,
    DS_MODALFRAME | DS_CENTER | WS_SYSMENU,
    {
        {-1, KVCtl::Static, "Available Lines:", 7, 7, 100, 8, SS_LEFT},
        {IDC_AVAILABLE_LIST, KVCtl::ListView, "", 7, 17, 150, 108,
         LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
        {IDC_MOVE_ONE, KVCtl::PushButton, ">", 165, 30, 30, 14, WS_TABSTOP},
        {IDC_MOVE_ALL, KVCtl::PushButton, ">>", 165, 50, 30, 14, WS_TABSTOP},
        {IDC_BACK_ONE, KVCtl::PushButton, "<", 165, 78, 30, 14, WS_TABSTOP},
        {IDC_BACK_ALL, KVCtl::PushButton, "<<", 165, 98, 30, 14, WS_TABSTOP},
        {-1, KVCtl::Static, "Selected Lines:", 203, 7, 100, 8, SS_LEFT},
        {IDC_SELECTED_LIST, KVCtl::ListView, "", 203, 17, 150, 108,
         LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "Total Number of Lines:", 7, 133, 100, 8, SS_LEFT},
        {IDC_TOTAL_LINES, KVCtl::Edit, "", 110, 131, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Total Number of Locations:", 7, 148, 100, 8, SS_LEFT},
        {IDC_TOTAL_LOCATIONS, KVCtl::Edit, "", 110, 146, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Number of Selected Lines:", 203, 133, 100, 8, SS_LEFT},
        {IDC_SELECTED_LINES, KVCtl::Edit, "", 306, 131, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Number of Selected Locations:", 203, 148, 102, 8, SS_LEFT},
        {IDC_SELECTED_LOCATIONS, KVCtl::Edit, "", 306, 146, 47, 12, kReadOnlyEdit},
        {-1, KVCtl::Static, "Columns:", 7, 164, 100, 8, SS_LEFT},
        {IDC_COLUMNS_LIST, KVCtl::ListView, "", 7, 174, 346, 71, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
        {IDC_BROWSE_SAVE, KVCtl::PushButton, "Browse and SAVE", 361, 17, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
        {IDCANCEL, KVCtl::PushButton, "Exit", 361, 53, 80, 30, BS_OWNERDRAW | WS_TABSTOP},
    }});

constexpr const char* kLineTooLongText = "Line is too long, will be split";
constexpr const char* kLinesTooLongText = "Lines with locations number more than 32000 will be split";
}  // namespace

BEGIN_MESSAGE_MAP(CFileCutterDlg, CXyzToolDlg)
ON_BN_CLICKED(IDC_MOVE_ONE, &CFileCutterDlg::OnMoveOne)
ON_BN_CLICKED(IDC_MOVE_ALL, &CFileCutterDlg::OnMoveAll)
ON_BN_CLICKED(IDC_BACK_ONE, &CFileCutterDlg::OnBackOne)
ON_BN_CLICKED(IDC_BACK_ALL, &CFileCutterDlg::OnBackAll)
ON_BN_CLICKED(IDC_BROWSE_SAVE, &CFileCutterDlg::OnBrowseAndSave)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_COLUMNS_LIST, &CFileCutterDlg::OnColumnClick)
END_MESSAGE_MAP()

CFileCutterDlg::CFileCutterDlg(CXyzConvertDlg* main)
    : CXyzToolDlg(IDD, main, IDC_BROWSE_SAVE), m_reader(&main->Reader())
{
    // Every column starts out chosen. The clamp to 0 matters because a negative count cast to
    // size_t would ask for an enormous vector.
    m_columnSelected.assign(static_cast<std::size_t>(std::max<std::int64_t>(main->ColumnCount(), 0)), true);
}

CFileCutterDlg::~CFileCutterDlg()
{
}

void CFileCutterDlg::DoDataExchange(CDataExchange* dx)
{
    // The save button is not bound below; its id goes to the base class through the constructor.
    CXyzToolDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_BACK_ALL, m_backAll);
    DDX_Control(dx, IDC_BACK_ONE, m_backOne);
    DDX_Control(dx, IDC_MOVE_ALL, m_moveAll);
    DDX_Control(dx, IDC_MOVE_ONE, m_moveOne);
    DDX_Control(dx, IDC_SELECTED_LIST, m_selectedList);
    DDX_Control(dx, IDC_AVAILABLE_LIST, m_availableList);
    DDX_Control(dx, IDC_COLUMNS_LIST, m_columnsList);
}

BOOL CFileCutterDlg::OnInitDialog()
{
    // The list controls have to be attached by the time scanLines runs, as it measures and fills
    // them at once.
    CDialog::OnInitDialog();
    SetUpTool(IDI_FILE_CUTTER);

    scanLines();

    // The preview with a check box on each column's heading.
    CopyPreview(*m_main, m_columnsList, &m_headingImages, m_columnSelected);
    // Has to follow scanLines, since the test reads the item count of the selected list.
    enableSave();
    return TRUE;
}

void CFileCutterDlg::scanLines()
{
    RECT r;
    m_availableList.GetWindowRect(&r);
    // Two equal columns just short of the full width: a list 227 pixels wide gives 227 / 2 - 1 =
    // 112 each, 224 together, which leaves 3 for the borders.
    const int half = (r.right - r.left) / 2 - 1;
    for (CListCtrl* list : {&m_availableList, &m_selectedList}) {
        list->InsertColumn(0, "Profile", LVCFMT_CENTER, half);
        list->InsertColumn(1, "# Locations", LVCFMT_CENTER, half);
        list->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    }
    CLoadingDlg progress(this);
    progress.Create(this);
    progress.SetRange(0, 100);
    progress.SetPos(short(0));
    xyz::ScanLines(*m_reader, m_lines, [&](float percent, const std::string& name) {
        progress.SetPos(percent);
        progress.SetTitle(name);
    });
    progress.DestroyWindow();
    // Lets go of the file between the count and a save.
    m_reader->Close();
    // -1 stands for no remembered row; refillLists turns it into row 0 once the list concerned has
    // rows.
    m_availableFocus = m_selectedFocus = -1;
    refillLists();
}

// Rebuilds both lists, the totals and the button states from the selected flags. Row numbers
// change with each call, so rows read earlier are stale afterwards.
void CFileCutterDlg::refillLists()
{
    m_availableList.DeleteAllItems();
    m_selectedList.DeleteAllItems();
    std::int64_t totalLocations = 0, selectedLocations = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto& line = m_lines[i];
        CListCtrl& list = line.selected ? m_selectedList : m_availableList;
        const int at = list.InsertItem(list.GetItemCount(), line.name);
        // The item data holds the index into m_lines, which differs from the row. With A, B, C and
        // B selected, the available rows 0 and 1 carry 0 and 2, and the selected row 0 carries 1.
        list.SetItemData(at, i);
        list.SetItemText(at, 1, std::to_string(line.records));
        (line.selected ? selectedLocations : totalLocations) += line.records;
    }
    // The left totals cover what is still available, not the whole file: with 100, 40 and 60
    // records and the second line selected they show 2 and 160, the right ones 1 and 40.
    SetDlgItemText(IDC_TOTAL_LINES, std::to_string(m_availableList.GetItemCount()));
    SetDlgItemText(IDC_TOTAL_LOCATIONS, std::to_string(totalLocations));
    SetDlgItemText(IDC_SELECTED_LINES, std::to_string(m_selectedList.GetItemCount()));
    SetDlgItemText(IDC_SELECTED_LOCATIONS, std::to_string(selectedLocations));

    if (m_availableFocus == -1 && m_availableList.GetItemCount() > 0) m_availableFocus = 0;
    // Nothing left to move right. When the selected list is empty as well, as for a file without
    // survey lines, all four buttons go grey.
    if (m_availableList.GetItemCount() == 0) {
        m_moveOne.EnableWindow(FALSE);
        m_moveAll.EnableWindow(FALSE);
        m_backOne.EnableWindow(m_selectedList.GetItemCount() > 0);
        m_backAll.EnableWindow(m_selectedList.GetItemCount() > 0);
        m_availableFocus = -1;
    } else if (m_selectedList.GetItemCount() == 0) {
        m_backOne.EnableWindow(FALSE);
        m_backAll.EnableWindow(FALSE);
        m_moveOne.EnableWindow(TRUE);
        m_moveAll.EnableWindow(TRUE);
        m_selectedFocus = -1;
    } else {
        for (CButton* b : {&m_moveOne, &m_moveAll, &m_backOne, &m_backAll}) b->EnableWindow(TRUE);
        // One step back is enough: the rows above the first one moved all stay, so the focus can
        // be at most one past the end. Moving the last of 5 rows leaves focus 4 with 4 rows, which
        // becomes 3.
        if (m_availableFocus >= m_availableList.GetItemCount()) --m_availableFocus;
        if (m_selectedFocus >= m_selectedList.GetItemCount()) --m_selectedFocus;
        if (m_selectedFocus < 0) m_selectedFocus = 0;
        // Deleting the items dropped their highlight, so it is set again for the next click on a
        // move button.
        m_availableList.SetItemState(m_availableFocus, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_selectedList.SetItemState(m_selectedFocus, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

void CFileCutterDlg::OnMoveOne()
{
    // Rows are read before any rebuild, while they still match the item data.
    const std::vector<int> chosen = m_availableList.SelectedItems();
    if (chosen.empty()) return;
    for (int item : chosen) {
        auto& line = m_lines[m_availableList.GetItemData(item)];
        line.selected = true;
        // A line of exactly 32000 records fits one part and gives no message; 32001 does.
        if (line.records > xyz::kPartRecords && !m_splitWarningShown) AfxMessageBox(kLineTooLongText);
    }
    m_availableFocus = chosen.front();
    // The visible range is noted now because the rebuild loses the scroll position.
    const int firstVisible = m_availableList.GetTopIndex();
    const int lastVisible = firstVisible + m_availableList.GetCountPerPage() - 1;
    refillLists();
    if (m_availableList.GetItemCount() > 0) {
        // Showing the old first row and then the old last one brings the same range back: for rows
        // 20 to 29, the first call scrolls 20 in at the bottom and the second moves on until 29 is
        // there. The minimum keeps both rows within the shortened list.
        m_availableList.EnsureVisible(std::min(firstVisible, m_availableList.GetItemCount() - 1), FALSE);
        m_availableList.EnsureVisible(std::min(lastVisible, m_availableList.GetItemCount() - 1), FALSE);
    }
    enableSave();
}

void CFileCutterDlg::OnMoveAll()
{
    // One message serves the whole set, however many long lines it holds.
    bool warned = false;
    for (auto& line : m_lines) {
        line.selected = true;
        if (!warned && line.records > xyz::kPartRecords) {
            AfxMessageBox(kLinesTooLongText);
            // From here on OnMoveOne no longer warns about single lines.
            m_splitWarningShown = true;
            warned = true;
        }
    }
    refillLists();
    enableSave();
}

void CFileCutterDlg::OnBackOne()
{
    // Clearing flags leaves the list itself alone, so the remaining row numbers stay valid until
    // refillLists.
    for (int item : m_selectedList.SelectedItems()) m_lines[m_selectedList.GetItemData(item)].selected = false;
    refillLists();
    enableSave();
}

void CFileCutterDlg::OnBackAll()
{
    for (auto& line : m_lines) line.selected = false;
    refillLists();
    enableSave();
}

void CFileCutterDlg::setHeadingImages()
{
    SetHeadingChecks(m_columnsList, m_columnSelected);
}

void CFileCutterDlg::OnColumnClick(NMHDR* header, LRESULT* result)
{
    const auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
    // A click on a heading without an entry in the vector changes nothing.
    if (nm->iSubItem >= 0 && static_cast<std::size_t>(nm->iSubItem) < m_columnSelected.size())
        m_columnSelected[static_cast<std::size_t>(nm->iSubItem)] =
            !m_columnSelected[static_cast<std::size_t>(nm->iSubItem)];
    setHeadingImages();
    enableSave();
    if (result) *result = 0;
}

void CFileCutterDlg::enableSave()
{
    // any_of gives false for an empty vector, so a file without columns cannot be saved.
    const bool anyColumn = std::any_of(m_columnSelected.begin(), m_columnSelected.end(), [](bool s) { return s; });
    m_saveButton.EnableWindow(m_selectedList.GetItemCount() > 0 && anyColumn);
}

void CFileCutterDlg::OnBrowseAndSave()
{
    // Leaving the file choice without a name ends here, before the reader is touched.
    if (!ChooseOutputFile(this, m_main->InputFileName(), m_main->MakeOutputName("_cut"), m_outputName, false)) return;
    writeCut();
    m_reader->Close();
}

bool CFileCutterDlg::writeCut()
{
    return WriteOutput(
        m_outputName,
        [&](xyz::XyzOutput& output, const std::function<void(int)>& progress) {
            // WriteCut takes the lines by value, so whatever it does to the selected flags of its
            // copy, m_lines keeps the user's choice for another save.
            return xyz::WriteCut(*m_reader, output, m_lines,
                                 xyz::CutSettings{m_columnSelected, m_main->LabelLineNumber()}, progress);
        },
        [&] { refillLists(); });
}
