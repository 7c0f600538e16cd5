#pragma once
// "Import: Set Channels": the first lines of a column text file, the detected column formats and the rows to
// skip, corrected by the user before the import; with the preview grid and the header delimiter dialog.
#include <string>
#include <string_view>
#include <vector>

#include "kv/exchange/ascii_settings.h"
#include "kv/ui/dialog.h"
#include "kv/ui/grid.h"

constexpr UINT IDD_ASCII_IMPORT = 4003;
constexpr UINT IDD_DELIMITERS = 4060;
constexpr UINT UM_PREVIEW_CLICKED = WM_USER + 100;

// The preview: one grid (4017) over the whole window, the labels in its fixed row and one preview row per row.
class CGridView : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    CGridView() = default;
    BOOL CreateView(CWnd* owner, const CRect& rect);
    // A token as the grid shows it: at most kShownChars characters, a longer one cut and ended with "...".
    static constexpr std::size_t kShownChars = 256;
    static std::string PreviewCellText(std::string_view token);
    void Fill(const std::vector<std::vector<std::string_view>>* rows, const std::vector<std::string>* labels,
              int columns);
    void Refresh();
    void SelectColumn(int column);
    int CurrentColumn() const;
    CGridCtrl& Grid() { return m_grid; }
    void OnGridClick(NMHDR*, LRESULT*);
    void OnSize(UINT type, int cx, int cy);

private:
    void putLabels();
    CWnd* m_owner = nullptr;
    CGridCtrl m_grid;
    int m_columns = 0;
    long long m_rowCount = 0;
    const std::vector<std::vector<std::string_view>>* m_rows = nullptr;
    const std::vector<std::string>* m_labels = nullptr;
};

class CDelimitersDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CDelimitersDlg(CWnd* parent = nullptr);
    int m_tab = 0, m_space = 0, m_semicolon = 0, m_other = 0, m_comma = 0;
    std::string m_otherText;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOther();
};

class CAsciiImportDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CAsciiImportDlg(CWnd* parent = nullptr);

    kvx::CAsciiImportSettings settings;

    void SetChannelTable(std::vector<kvx::ImportChannel>* table) { settings.channels = table; }
    void SetPreviewLines(const std::vector<std::string>* lines) { settings.previewLines = lines; }
    void SetSeaSpyMode(int mode) { settings.seaSpyMode = mode; }
    void SetDefaultLabels(const std::string& labels) { settings.defaultLabels = labels; }
    void AnalysePreview() { settings.Analyse(); }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    // The column shown in the format controls.
    int CurrentColumn() const { return m_current; }
    CGridView& Preview() { return m_preview; }
    void ShowColumn();

    // Handlers.
    void OnText();
    void OnSingle();
    void OnDouble();
    void OnShort();
    void OnLong();
    void OnDate();
    void OnTime();
    void OnGeographic();
    void OnSkip();
    void OnLineLabel();
    void OnCharCountKillFocus();
    void OnDateTemplateKillFocus();
    void OnTimeTemplateKillFocus();
    void OnRowsToSkip();
    void OnHeaderDblClk();
    void OnSetDelimiters();
    void OnHelp();
    LRESULT OnPreviewClicked(WPARAM, LPARAM);

    int m_format = -1;
    int m_lineLabel = 1;
    int m_charCount = 0;

private:
    void choose(int choice);
    void fillHeaderList();
    void fillRowsToSkip();
    void enableFormatControls();
    void applySeaSpyLayout();
    void selectTemplate(UINT listId, int templateNumber);
    int m_current = -1;
    CGridView m_preview;
};
