/*
 * Runs the main filter dialog, in which lines, rows and a filter are chosen, run through a chain
 * of workers, plotted and saved. Handlers read the controls into fields and pass the change to
 * m_model; showModel then brings the model's answer back to the controls and refreshViews hands
 * the three views a new state. Changes that outdate the results go through notReady, which clears
 * the flags that the plots and OnSave look at. OnRun builds m_chain and returns; OnWorkerStatus
 * gets the chain's messages, ends the run and sets the flags. m_ranSettings keeps what was run for
 * OnSave.
 */
#include "FilterDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BandFilterDlg.h"
#include "DigitalFilterDlg.h"
#include "ErrorInfoDlg.h"
#include "FilterSave.h"
#include "FilterSettingsDlg.h"
#include "FilterToolIds.h"
#include "SaveFilteredDlg.h"
#include "kv/core/FileSession.h"
#include "kv/prompt.h"
#include "kv/sys/folders.h"
#include "kv/ui/app.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"

using kvfilter::FilterKind;

namespace {

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP, kReadOnly = ES_AUTOHSCROLL | ES_READONLY,
                kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kCheck = BS_AUTOCHECKBOX | WS_TABSTOP,
                kIconCheck = BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_ICON | WS_TABSTOP;

// WS_GROUP on the first radio button of a pair opens the group whose members DDX_Radio counts from
// 0, so each pair must keep its order. The three sunken statics only reserve space; OnInitDialog
// hides them and puts the views there.
const KVDialogResource
    filterDialog({IDD_FILTER,
                  "Filter",
                  560,
                  370,
                  "MS Sans Serif",
                  8,
                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_CENTER,
                  {
                      {-1, KVCtl::Static, "Line ", 7, 9, 30, 8},
                      {IDC_FT_LINES, KVCtl::ComboBox, "", 40, 7, 110, 120, kCombo},
                      {-1, KVCtl::Static, "Total Rows: ", 7, 26, 45, 8},
                      {IDC_FT_TOTAL_ROWS, KVCtl::Edit, "", 55, 24, 50, 12, kReadOnly},
                      {IDC_FT_SELECT_ALL, KVCtl::CheckBox, "Select all rows", 7, 41, 100, 10, kCheck},
                      {IDC_FT_ALL_LINES, KVCtl::CheckBox, "Set selection for all lines", 7, 54, 110, 10, kCheck},
                      {-1, KVCtl::Static, "From: ", 7, 70, 25, 8},
                      {IDC_FT_FROM, KVCtl::Edit, "", 35, 68, 45, 12, kEdit},
                      {-1, KVCtl::Static, "To: ", 85, 70, 18, 8},
                      {IDC_FT_TO, KVCtl::Edit, "", 105, 68, 45, 12, kEdit},
                      {-1, KVCtl::Static, "Filter ", 7, 88, 30, 8},
                      {IDC_FT_FILTERS, KVCtl::ComboBox, "", 40, 86, 110, 120, kCombo},
                      {IDC_FT_FREQ_DOMAIN, KVCtl::RadioButton, "Data in Frequency (wave number) domain", 7, 104, 152,
                       10, BS_AUTORADIOBUTTON | WS_GROUP | WS_DISABLED},
                      {IDC_FT_TIME_DOMAIN, KVCtl::RadioButton, "Data in Time (wave length) domain", 7, 116, 150, 10,
                       BS_AUTORADIOBUTTON},
                      {-1, KVCtl::Static, "Time channel ", 7, 134, 50, 8},
                      {IDC_FT_TIME_CHANNEL, KVCtl::ComboBox, "", 60, 132, 90, 120, kCombo},
                      {-1, KVCtl::Static, "Sample Interval ", 7, 150, 60, 8},
                      {IDC_FT_INTERVAL, KVCtl::Edit, "", 80, 148, 70, 12, kEdit},
                      {-1, KVCtl::Static, "Sample Rate ", 7, 166, 60, 8},
                      {IDC_FT_RATE, KVCtl::Edit, "", 80, 164, 70, 12, kEdit},
                      {-1, KVCtl::Static, "Use information from every M data", 7, 182, 120, 8},
                      {IDC_FT_FFT_LENGTH, KVCtl::Edit, "", 110, 192, 40, 12, kEdit},
                      {-1, KVCtl::Static, "To replace every N data", 7, 210, 100, 8},
                      {IDC_FT_REPLACE, KVCtl::Edit, "", 110, 208, 40, 12, kEdit},
                      {-1, KVCtl::Static, "Number of segments", 7, 226, 100, 8},
                      {IDC_FT_SEGMENTS, KVCtl::Edit, "", 110, 224, 40, 12, kReadOnly},
                      {IDC_FT_FAST, KVCtl::RadioButton, "Fast FT", 7, 242, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP},
                      {IDC_FT_REGULAR, KVCtl::RadioButton, "Regular FT", 60, 242, 60, 10, BS_AUTORADIOBUTTON},
                      {IDC_FT_TRANSFORM_ONLY, KVCtl::CheckBox, "Tranform Only", 7, 256, 80, 10, kCheck},
                      {IDC_FT_RUN, KVCtl::PushButton, "&Run", 7, 288, 45, 14, WS_TABSTOP},
                      {IDC_FT_SAVE, KVCtl::PushButton, "&Save filtered data", 55, 288, 95, 14, WS_TABSTOP},
                      {IDCANCEL, KVCtl::PushButton, "&Close", 7, 308, 45, 14, WS_TABSTOP},
                      {IDC_FT_GRID_PLACE, KVCtl::Static, "", 160, 7, 393, 110, SS_SUNKEN},
                      {IDC_FT_PLOT_PAGE, KVCtl::CheckBox, "Plot N data each time ", 160, 122, 90, 10, kCheck},
                      {IDC_FT_PAGE_SIZE, KVCtl::Edit, "", 252, 120, 40, 12, kEdit},
                      {IDC_FT_PLOT_ALL, KVCtl::CheckBox, "Plot All Selected Data ", 300, 122, 90, 10, kCheck},
                      {IDC_FT_PAGES, KVCtl::ComboBox, "", 395, 120, 45, 120, kCombo},
                      {IDC_FT_SPIN, KVCtl::Spin, "", 442, 120, 10, 12, UDS_ARROWKEYS},
                      {IDC_FT_RESULT_ZOOM, KVCtl::CheckBox, "", 535, 120, 18, 14, kIconCheck},
                      {IDC_FT_RESULT_PLACE, KVCtl::Static, "", 160, 137, 393, 105, SS_SUNKEN},
                      {IDC_FT_SPECTRAL_ZOOM, KVCtl::CheckBox, "", 160, 246, 18, 14, kIconCheck},
                      {IDC_FT_LOG_FREQ, KVCtl::CheckBox, "", 180, 246, 18, 14, kIconCheck},
                      {IDC_FT_LOG_AMP, KVCtl::CheckBox, "", 200, 246, 18, 14, kIconCheck},
                      {IDC_FT_STATUS, KVCtl::Static, "", 300, 250, 253, 8},
                      {IDC_FT_SPECTRAL_PLACE, KVCtl::Static, "", 160, 262, 393, 101, SS_SUNKEN},
                  }});

}  // namespace

// Edits are taken up when the focus leaves them, not at each keystroke, so a half-typed number is
// not acted on. The From and To fields share OnRowsLeft, the two log boxes OnLogCheck.
BEGIN_MESSAGE_MAP(CFilterDlg, CSizingDialog)
ON_CBN_SELCHANGE(IDC_FT_LINES, &CFilterDlg::OnLineChange)
ON_BN_CLICKED(IDC_FT_SELECT_ALL, &CFilterDlg::OnSelectAll)
ON_BN_CLICKED(IDC_FT_ALL_LINES, &CFilterDlg::OnAllLines)
ON_EN_KILLFOCUS(IDC_FT_FROM, &CFilterDlg::OnRowsLeft)
ON_EN_KILLFOCUS(IDC_FT_TO, &CFilterDlg::OnRowsLeft)
ON_CBN_SELCHANGE(IDC_FT_TIME_CHANNEL, &CFilterDlg::OnTimeChannel)
ON_EN_KILLFOCUS(IDC_FT_INTERVAL, &CFilterDlg::OnIntervalLeft)
ON_EN_KILLFOCUS(IDC_FT_RATE, &CFilterDlg::OnRateLeft)
ON_CBN_SELCHANGE(IDC_FT_FILTERS, &CFilterDlg::OnFilterChange)
ON_EN_KILLFOCUS(IDC_FT_FFT_LENGTH, &CFilterDlg::OnFftLengthLeft)
ON_EN_KILLFOCUS(IDC_FT_REPLACE, &CFilterDlg::OnReplaceLeft)
ON_BN_CLICKED(IDC_FT_PLOT_PAGE, &CFilterDlg::OnPlotPage)
ON_BN_CLICKED(IDC_FT_PLOT_ALL, &CFilterDlg::OnPlotAll)
ON_CBN_SELCHANGE(IDC_FT_PAGES, &CFilterDlg::OnPageChange)
ON_EN_KILLFOCUS(IDC_FT_PAGE_SIZE, &CFilterDlg::OnPageSizeLeft)
ON_NOTIFY(UDN_DELTAPOS, IDC_FT_SPIN, &CFilterDlg::OnSpin)
ON_BN_CLICKED(IDC_FT_RESULT_ZOOM, &CFilterDlg::OnResultZoom)
ON_BN_CLICKED(IDC_FT_SPECTRAL_ZOOM, &CFilterDlg::OnSpectralZoom)
ON_BN_CLICKED(IDC_FT_LOG_FREQ, &CFilterDlg::OnLogCheck)
ON_BN_CLICKED(IDC_FT_LOG_AMP, &CFilterDlg::OnLogCheck)
ON_BN_CLICKED(IDC_FT_RUN, &CFilterDlg::OnRun)
ON_BN_CLICKED(IDC_FT_SAVE, &CFilterDlg::OnSave)
ON_MESSAGE(kvfilter::UM_WORKER_STATUS, &CFilterDlg::OnWorkerStatus)
ON_MESSAGE(kvfilter::UM_TEXT_OTHER, &CFilterDlg::OnTextOther)
ON_MESSAGE(kvfilter::UM_STATUS_TEXT, &CFilterDlg::OnStatusText)
ON_WM_SIZE()
END_MESSAGE_MAP()

CFilterDlg::CFilterDlg(CWnd* parent)
    : CSizingDialog(IDD_FILTER, parent),
      m_lineGrid(std::make_unique<kvfilter::CListGridView>()),
      m_resultPlot(std::make_unique<kvfilter::CResultView>()),
      m_spectrumPlot(std::make_unique<kvfilter::CSpectralView>())
{
}

CFilterDlg::~CFilterDlg()
{
    // The views go before the files they read; the run's workers are joined and its temporary files deleted
    // (the filtered one first).
    for (CWnd* view : {static_cast<CWnd*>(m_lineGrid.get()), static_cast<CWnd*>(m_resultPlot.get()),
                       static_cast<CWnd*>(m_spectrumPlot.get())})
        if (view && view->m_hWnd) view->DestroyWindow();
    m_chain.reset();
    m_progress.Close();
}

// UpdateData(FALSE) writes every field listed here to its control, so a handler that changes one
// field has to read the others first, or text just typed elsewhere is lost.
void CFilterDlg::DoDataExchange(CDataExchange* dx)
{
    CSizingDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_FT_LINES, m_lines);
    DDX_Control(dx, IDC_FT_FILTERS, m_filters);
    DDX_Control(dx, IDC_FT_TIME_CHANNEL, m_timeChannels);
    DDX_Control(dx, IDC_FT_PAGES, m_pages);
    DDX_Control(dx, IDC_FT_SPECTRAL_ZOOM, m_spectralZoomButton);
    DDX_Control(dx, IDC_FT_RESULT_ZOOM, m_resultZoomButton);
    DDX_Control(dx, IDC_FT_LOG_FREQ, m_logFrequencyButton);
    DDX_Control(dx, IDC_FT_LOG_AMP, m_logAmplitudeButton);
    DDX_Control(dx, IDC_FT_FROM, m_fromEdit);
    DDX_Control(dx, IDC_FT_TO, m_toEdit);
    DDX_Control(dx, IDC_FT_PAGE_SIZE, m_pageSizeEdit);
    DDX_Text(dx, IDC_FT_TOTAL_ROWS, m_totalRows);
    DDX_Check(dx, IDC_FT_SELECT_ALL, m_selectAll);
    DDX_Check(dx, IDC_FT_ALL_LINES, m_allLines);
    DDX_Text(dx, IDC_FT_FROM, m_fromRow);
    DDX_Text(dx, IDC_FT_TO, m_toRow);
    DDX_Radio(dx, IDC_FT_FREQ_DOMAIN, m_domain);
    DDX_Text(dx, IDC_FT_FFT_LENGTH, m_fftLength);
    DDX_Text(dx, IDC_FT_INTERVAL, m_interval);
    DDX_Text(dx, IDC_FT_SEGMENTS, m_segments);
    DDX_Check(dx, IDC_FT_TRANSFORM_ONLY, m_transformOnly);
    DDX_Text(dx, IDC_FT_RATE, m_rate);
    DDX_Check(dx, IDC_FT_SPECTRAL_ZOOM, m_spectralZoom);
    DDX_Check(dx, IDC_FT_RESULT_ZOOM, m_resultZoom);
    DDX_Check(dx, IDC_FT_PLOT_PAGE, m_plotPage);
    DDX_Radio(dx, IDC_FT_FAST, m_transformKind);
    DDX_Check(dx, IDC_FT_LOG_FREQ, m_logFrequency);
    DDX_Check(dx, IDC_FT_LOG_AMP, m_logAmplitude);
    DDX_Check(dx, IDC_FT_PLOT_ALL, m_plotAll);
    DDX_Text(dx, IDC_FT_REPLACE, m_replace);
    DDX_Text(dx, IDC_FT_PAGE_SIZE, m_pageSize);
}

BOOL CFilterDlg::OnInitDialog()
{
    CSizingDialog::OnInitDialog();
    CWaitCursor wait;
    if (!m_session || !m_model.Load(*m_session)) {
        // Nothing to filter: the dialog goes without a word.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    const std::vector<std::string> texts = m_model.LineListTexts();
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const int item = m_lines.AddString(texts[k]);
        // The combo box lists only the lines in m_model.listed, so a position in it is not the
        // line number; the number travels as item data for OnLineChange.
        m_lines.SetItemData(item, static_cast<DWORD_PTR>(m_model.listed[k]));
    }
    m_lines.SetCurSel(0);
    // Names are added in FilterKind order, which lets OnFilterChange and OnRun turn a list
    // position straight into a kind.
    for (int k = 0; k < kvfilter::kFilterCount; ++k) m_filters.AddString(kvfilter::FilterName(FilterKind(k)));
    m_filters.SetCurSel(0);
    m_model.SetFilter(FilterKind::LowPass);
    // Entry 0 stands for no time channel and entry k for channel k - 1, as OnTimeChannel reads
    // them.
    for (const std::string& name : m_model.channelNames) m_timeChannels.AddString(name);
    m_timeChannels.SetCurSel(0);
    if (CWnd* regular = GetDlgItem(IDC_FT_REGULAR)) regular->ShowWindow(SW_HIDE);
    if (CWnd* save = GetDlgItem(IDC_FT_SAVE)) save->EnableWindow(FALSE);

    KVRegisterImageResources(KVJoinPath(KVJoinPath(KVProgramFolder(), "resources"), "FilterTool"),
                             {{IDI_FT_ZOOM, KVResourceKind::Icon, "icon-19590.svg", 16, 16},
                              {IDI_FT_LOG_FREQ, KVResourceKind::Icon, "icon-19591.svg", 16, 16},
                              {IDI_FT_LOG_AMP, KVResourceKind::Icon, "icon-19592.svg", 16, 16}});
    m_resultZoomButton.SetIcon(LoadIcon(nullptr, IDI_FT_ZOOM));
    m_spectralZoomButton.SetIcon(LoadIcon(nullptr, IDI_FT_ZOOM));
    m_logFrequencyButton.SetIcon(LoadIcon(nullptr, IDI_FT_LOG_FREQ));
    m_logAmplitudeButton.SetIcon(LoadIcon(nullptr, IDI_FT_LOG_AMP));

    // The grid's frame grows in width only, the two plot frames in both directions. Each plot
    // frame thus gets the whole added height, and OnSize has to divide it between them afterwards.
    if (CWnd* w = GetDlgItem(IDC_FT_GRID_PLACE)) AddAnchor(*w, ANCHOR_TOP_LEFT, ANCHOR_TOP_RIGHT);
    for (int id : {IDC_FT_RESULT_PLACE, IDC_FT_SPECTRAL_PLACE})
        if (CWnd* w = GetDlgItem(id)) AddAnchor(*w, ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT);
    // Taken before the views exist: OnSize derives the gap between the plots from these two, and a
    // zero m_spectralTop tells it that they are not set yet.
    m_resultBottom = placeOf(IDC_FT_RESULT_PLACE).bottom;
    m_spectralTop = placeOf(IDC_FT_SPECTRAL_PLACE).top;
    for (int id : {IDC_FT_SPECTRAL_ZOOM, IDC_FT_LOG_FREQ, IDC_FT_LOG_AMP})
        if (CWnd* w = GetDlgItem(id)) AddAnchor(*w, ANCHOR_TOP_LEFT);
    // The views take the places of their frames.
    m_lineGrid->m_session = m_resultPlot->m_session = m_session;
    m_lineGrid->m_owner = m_resultPlot->m_owner = m_spectrumPlot->m_owner = m_hWnd;
    const struct {
        CView* view;
        int place, id;
    } views[3] = {{m_lineGrid.get(), IDC_FT_GRID_PLACE, IDC_FT_GRID_VIEW},
                  {m_resultPlot.get(), IDC_FT_RESULT_PLACE, IDC_FT_RESULT_VIEW},
                  {m_spectrumPlot.get(), IDC_FT_SPECTRAL_PLACE, IDC_FT_SPECTRAL_VIEW}};
    for (const auto& v : views) {
        const CRect place = placeOf(v.place);
        if (CWnd* frame = GetDlgItem(v.place)) frame->ShowWindow(SW_HIDE);
        v.view->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, static_cast<UINT>(v.id));
    }
    m_lineGrid->OnInitialUpdate();
    showModel();
    enableFrequencyControls();
    refreshViews();
    return TRUE;
}

// The hidden frames still follow the anchors, so each view simply copies its frame's rectangle.
// Views without a window are skipped, since a size message can come before OnInitDialog has
// created them.
void CFilterDlg::placeViews()
{
    const struct {
        CWnd* view;
        int place;
    } views[3] = {{m_lineGrid.get(), IDC_FT_GRID_PLACE},
                  {m_resultPlot.get(), IDC_FT_RESULT_PLACE},
                  {m_spectrumPlot.get(), IDC_FT_SPECTRAL_PLACE}};
    for (const auto& v : views)
        if (v.view && v.view->m_hWnd) {
            const CRect r = placeOf(v.place);
            v.view->MoveWindow(r.left, r.top, r.Width(), r.Height());
        }
}

// The fields from the model, then onto the controls.
void CFilterDlg::showModel()
{
    m_totalRows = m_model.TotalRows();
    m_fromRow = m_model.fromRow;
    m_toRow = m_model.toRow;
    m_selectAll = m_model.selectAll;
    m_allLines = m_model.allLines;
    m_interval = m_model.interval;
    m_rate = m_model.rate;
    if (m_model.frequencyMode) {
        const kvfilter::LineSelection& s = m_model.selections[m_model.currentLine];
        m_fftLength = m_model.fftField;
        m_replace = m_model.replaceField;
        m_segments = s.segmentCount;
        // In frequency mode the page size is the replace count, 512 for N = 512, so that page
        // number and segment number go together; refreshSpectrum compares the two directly.
        m_pageSize = m_replace;
        m_model.pageSize = m_pageSize;
    }
    UpdateData(FALSE);
    m_fromEdit.SetReadOnly(m_selectAll ? TRUE : FALSE);
    m_toEdit.SetReadOnly(m_selectAll ? TRUE : FALSE);
    fillPages();
}

// Rebuilds the page list from the model's count, so the model's page size must be up to date
// before the call. The current page is kept if it still exists: m_page 7 with 5 pages becomes 4,
// and -1 becomes 0. Without pages m_page is -1, and refreshSpectrum then passes on no spectrum
// file.
void CFilterDlg::fillPages()
{
    m_pages.ResetContent();
    const int pages = m_model.Pages();
    for (int k = 1; k <= pages; ++k) m_pages.AddString(std::to_string(k));
    if (pages <= 0) {
        m_page = -1;
        m_plotPage = 0;
        CheckDlgButton(IDC_FT_PLOT_PAGE, 0);
    } else {
        m_page = std::min(std::max(m_page, 0), pages - 1);
        m_pages.SetCurSel(m_page);
    }
}

// The same flag enables the transform's controls and makes the page size read-only, since in
// frequency mode showModel takes that size from the replace count. The frequency domain radio
// button is disabled in the template and left out of the list.
void CFilterDlg::enableFrequencyControls()
{
    const BOOL on = m_model.frequencyMode ? TRUE : FALSE;
    for (int id :
         {IDC_FT_TIME_DOMAIN, IDC_FT_TIME_CHANNEL, IDC_FT_INTERVAL, IDC_FT_RATE, IDC_FT_FFT_LENGTH, IDC_FT_REPLACE,
          IDC_FT_SEGMENTS, IDC_FT_FAST, IDC_FT_TRANSFORM_ONLY, IDC_FT_SPECTRAL_ZOOM, IDC_FT_LOG_FREQ, IDC_FT_LOG_AMP})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    m_pageSizeEdit.SetReadOnly(on);
}

// Marks the results as out of date without deleting them: the files stay with m_chain until the
// next run or the destructor. A handler that changes what a run would compute has to call this, or
// the plots and Save would go on offering results of older settings.
void CFilterDlg::notReady()
{
    m_spectraReady = m_filteredReady = FALSE;
    if (CWnd* save = GetDlgItem(IDC_FT_SAVE)) save->EnableWindow(FALSE);
}

// Hands each view a complete state instead of single changes, so a handler only has to get the
// fields right before calling. The filtered file is passed only while m_filteredReady is set;
// otherwise the state keeps its default path and pointer.
void CFilterDlg::refreshViews()
{
    const kvfilter::LineSelection& s = m_model.selections[m_model.currentLine];
    m_lineGrid->Show({m_model.currentLine, m_model.channel});
    kvfilter::ResultPlotState r;
    r.line = m_model.currentLine;
    r.channel = m_model.channel;
    r.firstRow = s.firstRow;
    r.lastRow = s.lastRow;
    r.page = m_page;
    r.pageSize = m_pageSize;
    r.plotAll = m_plotAll != 0;
    r.plotPage = m_plotPage != 0;
    r.zoom = m_resultZoom != 0;
    r.filteredReady = m_filteredReady != 0;
    if (m_filteredReady && m_chain) {
        r.filteredPath = m_chain->FilteredPath();
        r.filtered = m_chain->FilteredFile();
    }
    m_resultPlot->Show(r);
    refreshSpectrum();
}

// Stands apart from refreshViews so that the spin control and the log boxes can redraw the
// spectrum alone. A spectrum needs finished spectra, a page number of at least 0 and an existing
// chain.
void CFilterDlg::refreshSpectrum()
{
    const kvfilter::LineSelection& s = m_model.selections[m_model.currentLine];
    kvfilter::SpectrumPlotState p;
    p.line = m_model.currentLine;
    p.page = m_page;
    p.fftLength = s.fftLength;
    p.spectraReady = m_spectraReady != 0;
    p.filteredReady = m_filteredReady != 0;
    p.zoom = m_spectralZoom != 0;
    p.logFrequency = m_logFrequency != 0;
    p.logAmplitude = m_logAmplitude != 0;
    if (m_spectraReady && m_page >= 0 && m_chain) {
        p.spectrumPath = m_chain->SpectrumPath();
        p.spectrum = m_chain->SpectrumFile();
        // A segment listed among the errors is not shown.
        p.show = true;
        for (const kvfilter::SegmentError& e : m_chain->Errors())
            if (e.line == m_model.currentLine && e.segment == m_page) p.show = false;
    }
    m_spectrumPlot->Show(p);
}

void CFilterDlg::OnLineChange()
{
    const int item = m_lines.GetCurSel();
    if (item < 0) return;
    const int line = static_cast<int>(m_lines.GetItemData(item));
    // Choosing the same line again changes nothing. A real change does not call notReady either,
    // because a run is given the selections of all lines and not just the one on show.
    if (line == m_model.currentLine) return;
    m_model.SetCurrentLine(line);
    showModel();
    refreshViews();
}

void CFilterDlg::OnSelectAll()
{
    UpdateData(TRUE);
    // Handed over first, because showModel copies replaceField back and could otherwise undo a
    // number just typed. OnAllLines does the same.
    m_model.replaceField = m_replace;
    m_model.SetSelectAll(m_selectAll != 0);
    if (m_selectAll) notReady();
    showModel();
    refreshViews();
}

void CFilterDlg::OnAllLines()
{
    UpdateData(TRUE);
    m_model.replaceField = m_replace;
    m_model.SetAllLines(m_allLines != 0);
    if (m_allLines) notReady();
    showModel();
    refreshViews();
}

void CFilterDlg::OnRowsLeft()
{
    // The old numbers are compared so that merely tabbing through the fields does not discard
    // finished results. If a field cannot be read, the model keeps its rows.
    const long from = m_fromRow, to = m_toRow;
    if (!UpdateData(TRUE)) return;
    if (m_fromRow == from && m_toRow == to) return;
    m_model.SetRows(m_fromRow, m_toRow);
    notReady();
    showModel();
    refreshViews();
}

void CFilterDlg::OnTimeChannel()
{
    const int item = m_timeChannels.GetCurSel();
    if (item <= 0) {
        m_model.interval = m_model.rate = 1.0;
    } else {
        const int line = m_model.currentLine;
        // The interval comes from the channel's first and last value over the whole current line,
        // not just over the selected rows.
        const long rows = m_model.lines[line].locationNum;
        const int channel = item - 1;
        const kvfilter::Interval i = kvfilter::IntervalFromTime(kvfilter::GetValue(*m_session, line, channel, 0),
                                                                kvfilter::GetValue(*m_session, line, channel, rows - 1),
                                                                rows);
        m_model.interval = i.interval;
        m_model.rate = i.rate;
    }
    // Reads the other controls so that the UpdateData(FALSE) below does not undo what was typed
    // there. It also brings the old interval and rate back into the fields, which is why both are
    // set after it.
    UpdateData(TRUE);
    m_interval = m_model.interval;
    m_rate = m_model.rate;
    notReady();
    UpdateData(FALSE);
    refreshViews();
}

void CFilterDlg::OnIntervalLeft()
{
    const double before = m_interval;
    if (!UpdateData(TRUE) || m_interval == before) return;
    // Negated so that NaN is refused as well. OnRun checks the interval again, so a refused number
    // left in the field cannot start a run.
    if (!(m_interval > 0)) {
        AfxMessageBox("Sample interval must be greater than 0.");
        return;
    }
    m_model.interval = m_interval;
    // Interval and rate are kept as reciprocals: an interval of 0.25 gives a rate of 4, and
    // OnRateLeft does the reverse.
    m_model.rate = m_rate = 1.0 / m_interval;
    notReady();
    UpdateData(FALSE);
    refreshViews();
}

void CFilterDlg::OnRateLeft()
{
    const double before = m_rate;
    if (!UpdateData(TRUE) || m_rate == before) return;
    if (!(m_rate > 0)) {
        AfxMessageBox("Sample rate must be greater than 0.");
        return;
    }
    m_model.rate = m_rate;
    m_model.interval = m_interval = 1.0 / m_rate;
    notReady();
    UpdateData(FALSE);
    refreshViews();
}

void CFilterDlg::OnFilterChange()
{
    const int item = m_filters.GetCurSel();
    if (item < 0) return;
    UpdateData(TRUE);
    m_model.SetFilter(FilterKind(item));
    // For a running filter the page size is the user's own; in frequency mode showModel below
    // overwrites it with the replace count.
    if (!m_model.frequencyMode) m_model.pageSize = m_pageSize;
    enableFrequencyControls();
    notReady();
    showModel();
    if (m_plotPage || m_plotAll) refreshViews();
}

void CFilterDlg::OnFftLengthLeft()
{
    const long before = m_fftLength;
    if (!UpdateData(TRUE) || m_fftLength == before) return;
    m_model.replaceField = m_replace;
    // The model judges the length, and an empty string means accepted. A refused length is
    // replaced by the previous one, so field and model stay in agreement.
    if (const std::string refusal = m_model.TypeFftLength(m_fftLength); !refusal.empty()) {
        AfxMessageBox(refusal);
        m_fftLength = before;
        UpdateData(FALSE);
        return;
    }
    notReady();
    showModel();
    refreshViews();
}

void CFilterDlg::OnReplaceLeft()
{
    const long before = m_replace;
    if (!UpdateData(TRUE) || m_replace == before) return;
    m_model.fftField = m_fftLength;
    if (const std::string refusal = m_model.TypeReplaceCount(m_replace); !refusal.empty()) {
        AfxMessageBox(refusal);
        return;
    }
    notReady();
    showModel();
    refreshViews();
}

void CFilterDlg::OnPlotPage()
{
    UpdateData(TRUE);
    // The limit depends on the mode: the transform length must be at least 1 for a frequency
    // filter, the page size for a running one.
    if (m_plotPage && ((m_model.frequencyMode && m_fftLength < 1) || (!m_model.frequencyMode && m_pageSize < 1))) {
        // Nothing to page through: the check is cleared again and nothing is redrawn.
        m_plotPage = 0;
        CheckDlgButton(IDC_FT_PLOT_PAGE, 0);
        return;
    }
    // The two plot boxes exclude each other, though both may be clear; OnPlotAll does the reverse.
    if (m_plotPage) m_plotAll = 0;
    m_model.pageSize = m_pageSize;
    UpdateData(FALSE);
    fillPages();
    refreshViews();
}

void CFilterDlg::OnPlotAll()
{
    UpdateData(TRUE);
    if (m_plotAll) m_plotPage = 0;
    UpdateData(FALSE);
    refreshViews();
}

void CFilterDlg::OnPageChange()
{
    m_page = m_pages.GetCurSel();
    refreshViews();
}

void CFilterDlg::OnPageSizeLeft()
{
    if (m_model.frequencyMode) return;
    const long before = m_pageSize;
    if (!UpdateData(TRUE)) return;
    // A negative size becomes 0 before the comparison, so typing -5 over 0 counts as no change.
    if (m_pageSize < 0) {
        m_pageSize = 0;
        UpdateData(FALSE);
    }
    if (m_pageSize == before) return;
    m_model.pageSize = m_pageSize;
    fillPages();
    refreshViews();
}

// A delta of -1 moves to the next page, +1 to the previous one.
void CFilterDlg::OnSpin(NMHDR* hdr, LRESULT* result)
{
    if (result) *result = 0;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(hdr);
    const int count = m_pages.GetCount();
    if (!updown || count <= 0) return;
    // Page 3 with a delta of -1 gives page 4. The clamp keeps the page inside the list, and a step
    // past either end redraws nothing.
    const int page = std::clamp(m_page - updown->iDelta, 0, count - 1);
    if (page == m_page) return;
    m_page = page;
    m_pages.SetCurSel(m_page);
    if (m_plotPage)
        refreshViews();
    else
        refreshSpectrum();
}

void CFilterDlg::OnResultZoom()
{
    UpdateData(TRUE);
    m_resultPlot->SetZoomMode(m_resultZoom != 0);
}

void CFilterDlg::OnSpectralZoom()
{
    UpdateData(TRUE);
    m_spectrumPlot->SetZoomMode(m_spectralZoom != 0);
}

void CFilterDlg::OnLogCheck()
{
    UpdateData(TRUE);
    refreshSpectrum();
}

// Opens the dialog that fits the filter and copies its answers into m_parameters, where only the
// fields of the chosen kind change. False means that the user cancelled or that no filter is
// chosen, and OnRun must then not start.
bool CFilterDlg::askParameters()
{
    const int item = m_filters.GetCurSel();
    if (item < 0) {
        AfxMessageBox("No filter is selected.");
        return false;
    }
    const std::string name = m_filters.GetLBText(item);
    const FilterKind kind = FilterKind(kvfilter::FilterIndex(name));
    m_parameters.kind = kind;
    switch (kind) {
    case FilterKind::HighPass:
    case FilterKind::LowPass: {
        CFilterSettingsDlg dlg(this);
        dlg.m_highPass = kind == FilterKind::HighPass;
        dlg.m_minPeriod = m_model.interval;
        if (dlg.DoModal() != IDOK) return false;
        if (kind == FilterKind::HighPass) {
            m_parameters.highCut = static_cast<float>(dlg.m_cutOffFrequency);
            m_parameters.highOrder = dlg.m_order;
        } else {
            m_parameters.lowCut = static_cast<float>(dlg.m_cutOffFrequency);
            m_parameters.lowOrder = dlg.m_order;
        }
        return true;
    }
    case FilterKind::BandPass:
    case FilterKind::BandRemove: {
        CBandFilterDlg dlg(this);
        dlg.m_bandPass = kind == FilterKind::BandPass;
        dlg.m_interval = m_model.interval;
        if (dlg.DoModal() != IDOK) return false;
        // The band dialog takes the ends in either order: start 0.4 and end 0.1 become the band
        // 0.1 to 0.4.
        m_parameters.bandLow = std::min(dlg.m_start, dlg.m_end);
        m_parameters.bandHigh = std::max(dlg.m_start, dlg.m_end);
        m_parameters.bandOrder = dlg.m_order;
        return true;
    }
    default: {
        CDigitalFilterDlg dlg(this);
        // Mean is the first of the running filters, so the difference gives the dialog's own
        // numbering, which starts at 0 for the mean.
        dlg.m_kind = static_cast<int>(kind) - static_cast<int>(FilterKind::Mean);
        dlg.m_type = name;
        if (dlg.DoModal() != IDOK) return false;
        m_parameters.halfWidth = dlg.m_halfWidth;
        m_parameters.deviation = dlg.m_deviation;
        return true;
    }
    }
}

// Checks the fields, drops the old results, asks for parameters, creates the files and starts the
// first worker, then returns; the rest happens in OnWorkerStatus. An early exit after m_running is
// set has to go through endRun, or the dialog could not be closed again.
void CFilterDlg::OnRun()
{
    // 1 to 4: the fields and the checks of the selection.
    if (!UpdateData(TRUE)) return;
    m_model.interval = m_interval;
    m_model.transformOnly = m_transformOnly != 0;
    if (!(m_interval > 0)) {
        AfxMessageBox("Sample interval must be greater than 0.");
        return;
    }
    if (const std::string refusal = m_model.RunRefusal(); !refusal.empty()) {
        AfxMessageBox(refusal);
        return;
    }
    if (m_model.channel < 0 || m_model.channel >= m_session->GetChannelNumber()) {
        AfxMessageBox("Please select data first.");
        return;
    }
    // 5: the results of the previous run go, files and all.
    notReady();
    // Done before the parameters are asked for, so cancelling that dialog leaves no results and
    // Save stays disabled.
    m_chain.reset();
    // The box can keep its tick while it is disabled for a running filter, so it counts only in
    // frequency mode.
    const bool transformOnly = m_model.frequencyMode && m_transformOnly;
    // 6: the filter's parameters.
    if (!transformOnly && !askParameters()) return;
    // 7 to 10: the progress, the files, the first worker.
    kvfilter::FilterSettings settings;
    settings.channel = m_model.channel;
    settings.interval = m_model.interval;
    settings.transformOnly = transformOnly;
    settings.filter = m_parameters;
    // Transform only skips askParameters, and m_parameters may then still hold the kind of an
    // earlier run; the list gives the present one.
    settings.filter.kind = FilterKind(m_filters.GetCurSel());
    settings.lines = m_model.selections;
    settings.listed = m_model.listed;
    // Copied before the move below gives settings away. OnSave works from this copy, so edits made
    // in the dialog after the run do not change which rows are saved.
    m_ranSettings = settings;
    m_chain = std::make_unique<kvfilter::CFilterChain>(*m_session, std::move(settings));
    m_chain->progressText = [this](const std::string& text) {
        // SendMessage returns only once the text has been handled, so the pointer into the string
        // stays valid for that long.
        if (m_progress.IsOpen())
            ::SendMessage(m_progress, kvfilter::UM_PROGRESS_TEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (m_progressWatch) m_progressWatch(text);
    };
    // From here to the end of the run the dialog cannot be closed.
    m_running = TRUE;
    m_ended = FALSE;
    CWaitCursor wait;
    m_progress.Open(this);
    // An empty string means that the files are ready. Otherwise the progress window is closed
    // before the message appears, and the chain is dropped.
    if (const std::string problem = m_chain->CreateFiles(); !problem.empty()) {
        endRun();
        m_chain.reset();
        wait.Restore();
        AfxMessageBox(problem);
        return;
    }
    wait.Restore();
    // Once started, the run goes on after this method returns, and its status texts arrive as
    // UM_WORKER_STATUS messages.
    if (!m_chain->Start(*this)) {
        endRun();
        AfxMessageBox("Please select data first.");
    }
}

// Shared by the failed starts in OnRun and the end of a run in OnWorkerStatus; clearing m_running
// lets the dialog be closed again.
void CFilterDlg::endRun()
{
    m_progress.Close();
    m_running = FALSE;
    m_ended = TRUE;
}

LRESULT CFilterDlg::OnWorkerStatus(WPARAM, LPARAM lParam)
{
    if (!m_chain) return 0;
    using Step = kvfilter::CFilterChain::Step;
    // The chain works out the step from the text, and this handler acts on the step alone. Ignored
    // and Running leave everything as it is; Cancelled ends the run with the ready flags still
    // cleared by OnRun; whatever else comes back counts as finished.
    const Step step = m_chain->OnStatus(reinterpret_cast<const char*>(lParam));
    if (step == Step::Ignored || step == Step::Running) return 0;
    endRun();
    if (step == Step::Cancelled) {
        refreshViews();
        return 0;
    }
    const bool frequency = m_model.frequencyMode;
    if (frequency) {
        if (!m_chain->Errors().empty()) {
            CErrorInfoDlg dlg(this);
            for (const kvfilter::SegmentError& e : m_chain->Errors()) {
                dlg.m_lineNames.push_back(m_model.lines[e.line].name);
                dlg.m_segments.push_back(e.segment);
                dlg.m_firstRows.push_back(e.first);
                dlg.m_lastRows.push_back(e.last);
            }
            dlg.DoModal();
        }
        // Set even if some segments failed; refreshSpectrum leaves those out one by one.
        m_spectraReady = TRUE;
    } else if (!m_plotAll && !m_plotPage) {
        // With neither plot box ticked, paging is switched on with the chain's block size so that
        // the result gets plotted. The model receives the size before fillPages asks it for the
        // page count.
        m_pageSize = m_chain->BlockRows();
        m_model.pageSize = m_pageSize;
        m_plotPage = 1;
        UpdateData(FALSE);
        fillPages();
    }
    // Transform only yields spectra without filtered values, so Save stays disabled after it.
    if (!(frequency && m_transformOnly)) m_filteredReady = TRUE;
    if (m_filteredReady)
        if (CWnd* save = GetDlgItem(IDC_FT_SAVE)) save->EnableWindow(TRUE);
    refreshViews();
    return 0;
}

LRESULT CFilterDlg::OnTextOther(WPARAM, LPARAM lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!text || std::strcmp(text, "RefreshResultView") != 0) return 0;
    // The channel picked in the line grid becomes the one filtered.
    m_model.channel = m_lineGrid->m_currentChannel;
    // The finished results belong to the channel picked before.
    notReady();
    refreshViews();
    return 0;
}

LRESULT CFilterDlg::OnStatusText(WPARAM, LPARAM lParam)
{
    if (const char* text = reinterpret_cast<const char*>(lParam)) SetDlgItemText(IDC_FT_STATUS, text);
    return 0;
}

// Gives a control's rectangle in the dialog's client coordinates, the ones that Create and
// MoveWindow expect for a child window.
CRect CFilterDlg::placeOf(int id)
{
    CRect r;
    if (CWnd* w = GetDlgItem(id)) {
        w->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

// After the anchors have moved the controls, the two plots share the height between the profile plot's top and
// the spectrum plot's bottom, keeping the gap they had; the spectrum plot's icons and the status text sit on its
// top edge.
void CFilterDlg::OnSize(UINT type, int cx, int cy)
{
    CSizingDialog::OnSize(type, cx, cy);
    CWnd* result = GetDlgItem(IDC_FT_RESULT_PLACE);
    CWnd* spectral = GetDlgItem(IDC_FT_SPECTRAL_PLACE);
    // Before OnInitDialog has measured the gap there is nothing to share out, so only the views
    // are placed.
    if (!result || !spectral || m_spectralTop == 0) return placeViews();
    const CRect r = placeOf(IDC_FT_RESULT_PLACE), s = placeOf(IDC_FT_SPECTRAL_PLACE);
    // The height is (s.bottom - r.top - gap) / 2. With the template's numbers the gap is 262 - 242
    // = 20 and the height (363 - 137 - 20) / 2 = 103, so the plots span 137 to 240 and 260 to 363.
    const int h = ((m_resultBottom - m_spectralTop) - r.top + s.bottom) / 2;
    result->MoveWindow(r.left, r.top, r.Width(), h);
    spectral->MoveWindow(s.left, s.bottom - h, s.Width(), h);
    const int top = s.bottom - h;
    for (int id : {IDC_FT_SPECTRAL_ZOOM, IDC_FT_LOG_FREQ, IDC_FT_LOG_AMP, IDC_FT_STATUS}) {
        CWnd* w = GetDlgItem(id);
        if (!w) continue;
        const CRect c = placeOf(id);
        // The status text is lined up with the plot's right edge while the icons keep their left;
        // all of them end 2 above the plot.
        const int left = id == IDC_FT_STATUS ? s.right - c.Width() : c.left;
        w->MoveWindow(left, top - 2 - c.Height(), c.Width(), c.Height());
    }
    placeViews();
}

void CFilterDlg::OnSave()
{
    if (m_running || !m_filteredReady) return;
    UpdateData(TRUE);
    CSaveFilteredDlg dlg(this);
    dlg.m_name = m_saveName;
    dlg.m_channelNames = m_model.channelNames;
    // After a save that created a channel, the dialog offers to write into that channel again;
    // until then it offers a new one, with the units of the filtered channel filled in.
    if (m_channelCreated) {
        dlg.m_mode = 1;
        dlg.m_selection = m_saveChannel;
    } else {
        dlg.m_mode = 0;
        dlg.m_selection = m_model.channel;
    }
    if (dlg.m_selection >= 0) dlg.m_units = m_session->GetChannelUnits(dlg.m_selection);
    if (dlg.DoModal() != IDOK) return;

    kvfilter::SaveSettings save;
    save.mode = dlg.m_mode;
    save.channel = dlg.m_selection;
    save.name = dlg.m_name;
    save.units = dlg.m_units;
    CKVFileUtil* filtered = m_chain ? m_chain->FilteredFile() : nullptr;
    if (!filtered) {
        AfxMessageBox("There are no filtered data to save. Please run the filter again.");
        return;
    }
    // Rows the run could not filter would take missing values over the channel's own: the user decides.
    if (save.mode == 1) {
        // Uses m_ranSettings rather than the present model, because the filtered file holds the
        // rows of that run.
        const std::int64_t lost = kvfilter::UnfilteredRows(*m_session, m_ranSettings, filtered);
        if (lost > 0) {
            char question[200];
            std::snprintf(question, sizeof question,
                          "%ld of the selected rows could not be filtered.\nKeep the channel's present values there?",
                          static_cast<long>(lost));
            save.keepPresent = AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
        }
    }
    m_saveName = save.name;
    m_saveChannel = save.channel;

    CWaitCursor wait;
    m_progress.Open(this);
    auto text = [this](const std::string& t) {
        if (m_progress.IsOpen())
            ::SendMessage(m_progress.m_hWnd, kvfilter::UM_PROGRESS_TEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
        if (m_progressWatch) m_progressWatch(t);
    };
    text("Save filtered data.");
    KVToolProgress progress;
    progress.step = [&](int percent) {
        text(std::to_string(percent) + " %");
    };
    const kvfilter::SaveResult result = kvfilter::SaveFiltered(*m_session, m_ranSettings, filtered, save, progress);
    if (result.created) {
        // The new channel joins the dialog's records and the time channel list.
        const std::string full = m_session->GetChannelFullName(result.channel);
        m_model.channelNames.push_back(full);
        // The new name goes to the end, so earlier entries keep their positions and entry k still
        // means channel k - 1. The user's choice is put back after the insertion.
        const int kept = m_timeChannels.GetCurSel();
        m_timeChannels.AddString(full);
        m_timeChannels.SetCurSel(kept);
        m_channelCreated = TRUE;
        m_saveChannel = result.channel;
    }
    m_session->RefreshSSViews();
    m_progress.Close();
    // Save stays available unless the whole save was done, so the user can try again.
    if (result.status == KVToolStatus::Done)
        if (CWnd* b = GetDlgItem(IDC_FT_SAVE)) b->EnableWindow(FALSE);
    wait.Restore();
    m_lineGrid->Show({m_model.currentLine, m_model.channel});
}

void CFilterDlg::OnCancel()
{
    // The dialog never ends while a worker runs.
    if (m_running) return;
    CSizingDialog::OnCancel();
}
