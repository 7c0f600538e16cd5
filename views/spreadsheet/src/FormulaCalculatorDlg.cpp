// The Formula Calculator dialog: its template and keypad, the editing of the formula, the formula files, and
// what Check Formula and Apply do with the open file.
#include "FormulaCalculatorDlg.h"
#include "pictures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kv/core/GridAppData.h"
#include "kv/core/PlotterAppData.h"
#include "kv/missing.h"
#include "kv/prompt.h"
#include "kv/spreadsheet/KVSpreadSheetDoc.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/sys/atomic_file.h"
#include "kv/sys/error.h"
#include "kv/sys/file.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/dc.h"
#include "kv/ui/msgmap.h"
#include "kv/user_messages.h"

namespace {

using kv::kMissing;

// One keypad button. The caption and the inserted text are kept apart because they can differ: the
// key shown as "x^2" inserts "^2", and "PI" inserts its digits.
struct KeyDef {
    int id;
    const char* caption;
    const char* text;
    COLORREF colour;
};

// The keypad: caption, the text a press inserts and the caption's colour.
const KeyDef kKeys[] = {
    {7027, "sin", "sin(", CFormulaCalculatorDlg::kPurple},
    {7028, "cos", "cos(", CFormulaCalculatorDlg::kPurple},
    {7029, "tan", "tan(", CFormulaCalculatorDlg::kPurple},
    {7030, "arctan", "arctan(", CFormulaCalculatorDlg::kPurple},
    {7032, "arcsin", "arcsin(", CFormulaCalculatorDlg::kPurple},
    {7033, "arccos", "arccos(", CFormulaCalculatorDlg::kPurple},
    {7034, "ln", "ln(", CFormulaCalculatorDlg::kPurple},
    {7035, "log", "log(", CFormulaCalculatorDlg::kPurple},
    {7036, "sqrt", "sqrt(", CFormulaCalculatorDlg::kPurple},
    {7037, "x^2", "^2", CFormulaCalculatorDlg::kPurple},
    {7038, "x^3", "^3", CFormulaCalculatorDlg::kPurple},
    {7039, "10^x", "10^", CFormulaCalculatorDlg::kPurple},
    {7040, "int", "int(", CFormulaCalculatorDlg::kPurple},
    {7041, "abs", "abs(", CFormulaCalculatorDlg::kPurple},
    {7043, "exp", "exp(", CFormulaCalculatorDlg::kPurple},
    {7095, "row", "row", CFormulaCalculatorDlg::kPurple},
    {7096, "frow", "frow", CFormulaCalculatorDlg::kPurple},
    {7042, "PI", "3.14159265358979", CFormulaCalculatorDlg::kNavy},
    {7044, "0", "0", CFormulaCalculatorDlg::kBlue},
    {7045, "1", "1", CFormulaCalculatorDlg::kBlue},
    {7046, "2", "2", CFormulaCalculatorDlg::kBlue},
    {7047, "3", "3", CFormulaCalculatorDlg::kBlue},
    {7048, "4", "4", CFormulaCalculatorDlg::kBlue},
    {7049, "5", "5", CFormulaCalculatorDlg::kBlue},
    {7050, "6", "6", CFormulaCalculatorDlg::kBlue},
    {7051, "7", "7", CFormulaCalculatorDlg::kBlue},
    {7052, "8", "8", CFormulaCalculatorDlg::kBlue},
    {7053, "9", "9", CFormulaCalculatorDlg::kBlue},
    {7054, ".", ".", CFormulaCalculatorDlg::kBlue},
    {7060, "(", "(", CFormulaCalculatorDlg::kBlue},
    {7061, ")", ")", CFormulaCalculatorDlg::kBlue},
    {7058, "+", "+", CFormulaCalculatorDlg::kRed},
    {7057, "-", "-", CFormulaCalculatorDlg::kRed},
    {7055, "/", "/", CFormulaCalculatorDlg::kRed},
    {7059, "^", "^", CFormulaCalculatorDlg::kRed},
    {7056, "*", "*", CFormulaCalculatorDlg::kRed},
};

// Searches kKeys by control id. The letter keys have no table entry, since their text and colour
// are worked out from the id, so they give null, as does an id that is not in the table.
const KeyDef* findKey(int id)
{
    if (id >= IDC_FC_FIRST_LETTER && id < IDC_FC_FIRST_LETTER + 26) return nullptr;
    for (const KeyDef& k : kKeys)
        if (k.id == id) return &k;
    return nullptr;
}

// Lists the controls of the dialog: the fixed ones first, then the keypad grids, whose positions
// are computed from the key's index, and the closing row of buttons. The keypad buttons carry
// BS_OWNERDRAW, which is what brings their painting to OnDrawItem; Save and Load do not.
std::vector<KVControlTemplate> calculatorControls()
{
    constexpr DWORD key = BS_OWNERDRAW | WS_TABSTOP;
    std::vector<KVControlTemplate> c = {
        {-1, KVCtl::Static, "Result:", 7, 5, 40, 8},
        {IDC_FC_RESULT_LIST, KVCtl::ComboBox, "", 7, 15, 80, 120,
         CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
        {-1, KVCtl::Static, "=", 7, 31, 10, 8},
        {-1, KVCtl::Static, "Formula:", 7, 42, 40, 8},
        {IDC_FC_FORMULA, KVCtl::Edit, "", 7, 52, 257, 36,
         ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_FC_SAVE, KVCtl::PushButton, "Save", 7, 92, 40, 14, WS_TABSTOP},
        {IDC_FC_LOAD, KVCtl::PushButton, "Load", 50, 92, 40, 14, WS_TABSTOP},
        {IDC_FC_CLEAR, KVCtl::PushButton, "Clear", 93, 92, 40, 14, WS_TABSTOP},
        {IDC_FC_CHECK, KVCtl::PushButton, "Check Formula", 136, 92, 60, 14, WS_TABSTOP},
        {IDC_FC_DELETE, KVCtl::PushButton, "Delete", 7, 108, 40, 14, WS_TABSTOP},
        {IDC_FC_BACKSPACE, KVCtl::PushButton, "Backspace", 50, 108, 50, 14, WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Formula result", 7, 124, 257, 26},
        {IDC_FC_ROW_LABEL, KVCtl::Static, "", 14, 135, 50, 8},
        {IDC_FC_RESULT, KVCtl::Edit, "", 66, 133, 192, 12, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER},
        {-1, KVCtl::GroupBox, "Rows", 7, 152, 257, 26},
        {IDC_FC_ALL_ROWS, KVCtl::CheckBox, "All Rows", 14, 163, 45, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
        {IDC_FC_ALL_LINES, KVCtl::CheckBox, "All Lines", 62, 163, 45, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED},
        {-1, KVCtl::Static, "From:", 112, 163, 20, 8},
        {IDC_FC_FROM, KVCtl::Edit, "", 134, 161, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::Static, "To:", 180, 163, 15, 8},
        {IDC_FC_TO, KVCtl::Edit, "", 197, 161, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {-1, KVCtl::GroupBox, "Functions", 7, 180, 150, 64},
        {-1, KVCtl::GroupBox, "Numeric", 160, 180, 104, 64},
        {-1, KVCtl::GroupBox, "Columns:", 7, 246, 257, 32},
    };
    const int functions[] = {7027, 7028, 7029, 7030, 7032, 7033, 7034, 7035, 7036, 7037, 7038, 7039, 7040, 7041, 7043};
    // Five keys to a row, 28 units apart and 13 units down: index 7 ("log") lands at x = 12 + 2 *
    // 28 = 68, y = 190 + 13 = 203. The result of findKey is used without a test, so an id added to
    // this array needs an entry in kKeys, and the loop limit must follow the array's length.
    for (int i = 0; i < 15; ++i)
        c.push_back({functions[i], KVCtl::PushButton, findKey(functions[i])->caption, 12 + (i % 5) * 28,
                     190 + (i / 5) * 13, 26, 12, key});
    c.push_back({IDC_FC_ROW, KVCtl::PushButton, "row", 12, 229, 26, 12, key});
    c.push_back({IDC_FC_FROW, KVCtl::PushButton, "frow", 40, 229, 26, 12, key});
    // WS_GROUP stands on Degree and not on Radians, which directly follows, so the two exclude
    // each other. DDX_Radio numbers them from this first button: 0 for Degree, 1 for Radians.
    c.push_back(
        {IDC_FC_DEGREE, KVCtl::RadioButton, "Degree", 70, 230, 38, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP});
    c.push_back({IDC_FC_RADIANS, KVCtl::RadioButton, "Radians", 110, 230, 42, 10, BS_AUTORADIOBUTTON});
    const int numeric[] = {7051, 7052, 7053, 7055, 7060, 7048, 7049, 7050, 7056, 7061,
                           7045, 7046, 7047, 7057, 7059, 7044, 7054, 7042, 7058};
    // The ids are in reading order of a calculator pad, five to a row: 7 8 9 / ( and so on. The
    // fourth row has four keys, so "+" at index 18 sits at x = 165 + 3 * 19 = 222, y = 190 + 3 *
    // 13 = 229.
    for (int i = 0; i < 19; ++i)
        c.push_back({numeric[i], KVCtl::PushButton, findKey(numeric[i])->caption, 165 + (i % 5) * 19,
                     190 + (i / 5) * 13, 18, 12, key});
    // The 26 letter keys have consecutive ids from IDC_FC_FIRST_LETTER, which KeyText relies on to
    // turn an id back into its letter. Thirteen fit in a row, so "N" (index 13) begins the second
    // one at x = 12, y = 267.
    for (int i = 0; i < 26; ++i)
        c.push_back({IDC_FC_FIRST_LETTER + i, KVCtl::PushButton, std::string(1, static_cast<char>('A' + i)),
                     12 + (i % 13) * 19, 256 + (i / 13) * 11, 18, 10, key});
    c.push_back({-1, KVCtl::Static, "#7014", 7, 280, 20, 14, SS_ICON});
    c.push_back({IDC_FC_APPLY_ALL, KVCtl::PushButton, "Apply All", 120, 281, 45, 14, WS_TABSTOP});
    c.push_back({IDOK, KVCtl::PushButton, "&Apply", 168, 281, 45, 14, BS_DEFPUSHBUTTON | WS_TABSTOP});
    c.push_back({IDCANCEL, KVCtl::PushButton, "&Exit", 219, 281, 45, 14, WS_TABSTOP});
    return c;
}

// A namespace-scope object: calculatorControls runs once during static initialisation, before any
// window exists, so nothing in it may depend on a running application.
const KVDialogResource calculatorDialog(KVDialogTemplate{IDD_FORMULA_CALCULATOR, "Formula Calculator", 271, 297,
                                                         "MS Sans Serif", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                                         calculatorControls()});

// The strings are keyed by the id of the control they describe, because OnToolTipNeedText loads a
// tip with the control's own id. A control without an entry here gets no tip from this table.
const KVStringResource tips{{IDC_FC_ROW, "current row number in a table"},
                            {IDC_FC_FROW, "current row number in a file"}};

// Formats one number with a printf pattern. The buffer is ample for "%f": the largest double has
// 309 digits before the point, and with a sign, the point and six decimals makes 317 characters.
std::string printed(const char* pattern, double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Compares within an absolute tolerance. NaN is not near missing by this test, since a comparison
// with NaN is false; the callers catch it among the results with std::isfinite.
bool nearMissing(double v)
{
    return std::fabs(v - kMissing) < kv::kMissingTolerance;
}

// The stored value of a result for a target type, by the rule its six-decimal text would have met: a float
// rounded to single precision (out of its range missing), an integer truncated (out of range missing), a short
// missing unless strictly between -32767 and 32767. The block write does the rounding and the truncation.
double storedResult(DataType type, double v)
{
    // The range test is negated so that NaN also ends as missing. The bounds themselves are
    // excluded: 32766.9 passes and is later truncated to 32766, while 32767 becomes missing.
    if (type == DT_SHORT && !(v > -32767.0 && v < 32767.0)) return kMissing;
    return v;
}

const char* const kFormulaFilter = "Formula Files (*.fml)|*.fml||";
constexpr std::size_t kLongestFormula = 65535;

}  // namespace

// ------------------------------------------------------------------------------------------------ keypad button

CKeypadButton::CKeypadButton() : m_textColour(GetSysColor(COLOR_BTNTEXT))
{
}
CKeypadButton::~CKeypadButton() = default;

// Takes the first '&' out of the caption and returns the index of the character that followed it,
// or -1 when there is none. "E&xit" becomes "Exit" with 1. With a trailing '&' the index equals
// the new length, which DrawItem has to test before underlining.
int CKeypadButton::RemoveMnemonic(std::string& caption)
{
    const std::size_t at = caption.find('&');
    if (at == std::string::npos) return -1;
    caption.erase(at, 1);
    return static_cast<int>(at);
}

// Paints the whole button from the item state, back to front: face, frame, caption, focus marks,
// sunken edge and mnemonic underline. Later steps draw over earlier ones, so their order matters.
void CKeypadButton::DrawItem(DRAWITEMSTRUCT* item)
{
    CDC& dc = *item->pDC;
    CRect r(item->rcItem);
    const bool selected = item->itemState & ODS_SELECTED;
    const bool disabled = item->itemState & ODS_DISABLED;
    dc.FillRect(&r, GetSysColorBrush(COLOR_3DFACE));
    dc.SelectStockObject(NULL_BRUSH);
    dc.DrawFrameControl(&r, DFC_BUTTON, DFCS_BUTTONPUSH | (selected ? DFCS_PUSHED : 0));
    std::string caption = GetWindowText();
    int mnemonic = -1;
    int x = 0, y = 0;
    CSize size;
    if (!caption.empty()) {
        mnemonic = RemoveMnemonic(caption);
        size = dc.GetTextExtent(caption);
        // Centres the caption using right and bottom alone, which holds because a button's item
        // rectangle starts at 0,0. A button 40 pixels wide with an 18-pixel caption gives x = 20 -
        // 9 = 11.
        x = r.right / 2 - size.cx / 2;
        y = r.bottom / 2 - size.cy / 2;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(m_textColour);
        // A pressed button shifts its caption one pixel right and down. The change is made to x
        // and y themselves so that the underline drawn further below moves with the text.
        if (selected) {
            ++x;
            ++y;
        }
        if (disabled)
            dc.DrawState(CPoint(x, y), CSize(0, 0), caption, DSS_DISABLED, TRUE, 0, nullptr);
        else
            dc.TextOut(x, y, caption);
    }
    if (item->itemState & ODS_FOCUS) {
        CRect focus = r;
        dc.FrameRect(&focus, GetSysColorBrush(COLOR_3DDKSHADOW));
        focus.DeflateRect(4, 4);
        dc.DrawFocusRect(&focus);
    }
    // Redraws the border of a pressed button with dark left and top edges and light right and
    // bottom ones, which makes it look sunken. Right and bottom of a rectangle lie just outside
    // it, hence the - 1.
    if (selected) {
        CPen dark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
        CPen light(PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT));
        CPen* old = dc.SelectObject(&dark);
        dc.MoveTo(r.left, r.bottom - 1);
        dc.LineTo(r.left, r.top);
        dc.LineTo(r.right - 1, r.top);
        dc.SelectObject(&light);
        dc.MoveTo(r.right - 1, r.top);
        dc.LineTo(r.right - 1, r.bottom - 1);
        dc.LineTo(r.left, r.bottom - 1);
        // The previous pen goes back before dark and light are destroyed at the end of the block,
        // because a GDI pen must not be deleted while it is selected into a device context.
        dc.SelectObject(old);
    }
    // The underline starts after the width of the text before the mnemonic: for "Exit" with index
    // 1, the width of "E" is added to x. The length test covers a caption that ended in '&', where
    // there is no character to underline.
    if (mnemonic >= 0 && !disabled && mnemonic < static_cast<int>(caption.size())) {
        CPen pen(PS_SOLID, 1, m_textColour);
        CPen* old = dc.SelectObject(&pen);
        const int from = x + dc.GetTextExtent(caption.substr(0, static_cast<std::size_t>(mnemonic))).cx;
        dc.MoveTo(from, y + size.cy);
        dc.LineTo(from + dc.GetTextExtent(caption.substr(static_cast<std::size_t>(mnemonic), 1)).cx, y + size.cy);
        dc.SelectObject(old);
    }
}

// ------------------------------------------------------------------------------------------------ the dialog

BEGIN_MESSAGE_MAP(CFormulaCalculatorDlg, CDialog)
ON_BN_CLICKED(IDC_FC_CHECK, &CFormulaCalculatorDlg::OnCheckFormula)
ON_BN_CLICKED(IDC_FC_ALL_ROWS, &CFormulaCalculatorDlg::OnAllRows)
ON_BN_CLICKED(IDC_FC_SAVE, &CFormulaCalculatorDlg::OnSaveFormula)
ON_BN_CLICKED(IDC_FC_LOAD, &CFormulaCalculatorDlg::OnLoadFormula)
ON_BN_CLICKED(IDC_FC_CLEAR, &CFormulaCalculatorDlg::OnClear)
ON_BN_CLICKED(IDC_FC_BACKSPACE, &CFormulaCalculatorDlg::OnBackspace)
ON_BN_CLICKED(IDC_FC_DELETE, &CFormulaCalculatorDlg::OnDeleteKey)
ON_COMMAND_RANGE(7027, 7087, &CFormulaCalculatorDlg::OnKey)
ON_COMMAND_RANGE(IDC_FC_ROW, IDC_FC_FROW, &CFormulaCalculatorDlg::OnKey)
ON_WM_DRAWITEM()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CFormulaCalculatorDlg::CFormulaCalculatorDlg(CKVSpreadSheetView* view)
    : CDialog(IDD_FORMULA_CALCULATOR, nullptr), m_view(view)
{
    KVRegisterSpreadSheetPictures();
    // m_keyIds and m_keys run in parallel: the id at position k belongs to the button m_keys[k].
    // The 36 keys of the table, 26 letters, Save and Load make 64 ids, so m_keys needs room for at
    // least that many, and a new key needs one more.
    for (const KeyDef& k : kKeys) m_keyIds.push_back(k.id);
    for (int i = 0; i < 26; ++i) m_keyIds.push_back(IDC_FC_FIRST_LETTER + i);
    m_keyIds.push_back(IDC_FC_SAVE);
    m_keyIds.push_back(IDC_FC_LOAD);
}

CFormulaCalculatorDlg::~CFormulaCalculatorDlg() = default;

// Null when the dialog was made without a view, so callers have to test the result.
CKVSpreadSheetDoc* CFormulaCalculatorDlg::document() const
{
    return m_view ? m_view->GetDocument() : nullptr;
}

// The session is looked up afresh at each call through view and document, and is null when either
// is absent. The dialog does not keep the pointer between calls.
CFileSession* CFormulaCalculatorDlg::session() const
{
    CKVSpreadSheetDoc* doc = document();
    return doc ? doc->GetSession() : nullptr;
}

// The text a key puts into the formula. A letter comes from its distance to the first letter id,
// so an offset of 2 gives "C"; other keys come from the table. An id that is neither gives an
// empty string, which OnKey takes as nothing to insert.
std::string CFormulaCalculatorDlg::KeyText(int id)
{
    if (id >= IDC_FC_FIRST_LETTER && id < IDC_FC_FIRST_LETTER + 26)
        return std::string(1, static_cast<char>('A' + id - IDC_FC_FIRST_LETTER));
    const KeyDef* k = findKey(id);
    return k ? k->text : std::string();
}

COLORREF CFormulaCalculatorDlg::KeyColour(int id)
{
    if (id >= IDC_FC_FIRST_LETTER && id < IDC_FC_FIRST_LETTER + 26) return kNavy;
    const KeyDef* k = findKey(id);
    return k ? k->colour : GetSysColor(COLOR_BTNTEXT);
}

// Turns a control id into its button through the shared position in m_keyIds and m_keys. The
// pointer refers to a member of the dialog and must not be deleted; null means the id is not one
// of these buttons.
CKeypadButton* CFormulaCalculatorDlg::Key(int id)
{
    const auto it = std::find(m_keyIds.begin(), m_keyIds.end(), id);
    return it == m_keyIds.end() ? nullptr : &m_keys[static_cast<std::size_t>(it - m_keyIds.begin())];
}

// Carries values between controls and members in both directions. Handlers call UpdateData(TRUE)
// before they change a member and UpdateData(FALSE) after it; without the first call, the second
// would overwrite what the user has typed with older member values.
void CFormulaCalculatorDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (std::size_t k = 0; k < m_keyIds.size(); ++k) DDX_Control(dx, m_keyIds[k], m_keys[k]);
    DDX_Check(dx, IDC_FC_ALL_ROWS, m_allRows);
    DDX_Text(dx, IDC_FC_FROM, m_from);
    DDX_Text(dx, IDC_FC_TO, m_to);
    DDX_Text(dx, IDC_FC_RESULT, m_result);
    DDX_Text(dx, IDC_FC_FORMULA, m_formula);
    DDX_Text(dx, IDC_FC_ROW_LABEL, m_rowLabel);
    DDX_Radio(dx, IDC_FC_DEGREE, m_degreeRadians);
    DDX_Check(dx, IDC_FC_ALL_LINES, m_allLines);
}

BOOL CFormulaCalculatorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tips.Create(this);
    // Each child is asked for a tip under its own id and is registered only if there is one, so a
    // new tip needs just a string in the table above.
    for (CWnd* child : Children()) {
        const std::string tip = OnToolTipNeedText(static_cast<UINT>(child->GetDlgCtrlID()));
        if (!tip.empty()) m_tips.AddTool(child, tip);
    }
    m_tips.Activate(TRUE);
    SetButtonColours();
    FillResultColumns();
    m_formula.clear();
    if (CWnd* applyAll = GetDlgItem(IDC_FC_APPLY_ALL)) applyAll->EnableWindow(FALSE);
    UpdateData(FALSE);
    m_progress.Create("", 100, 100, FALSE, 0);
    m_progress.Clear();
    return TRUE;
}

// Returns the string stored under the control's id, cut to 80 characters, or an empty string when
// there is none, which tells OnInitDialog to add no tool.
std::string CFormulaCalculatorDlg::OnToolTipNeedText(UINT id)
{
    std::string text;
    if (!KVLoadString(id, text)) return {};
    return text.substr(0, 80);
}

void CFormulaCalculatorDlg::SetButtonColours()
{
    for (std::size_t k = 0; k < m_keyIds.size(); ++k) {
        // Save and Load sit in m_keyIds for the control exchange but insert no text; they keep the
        // button text colour given by the CKeypadButton constructor.
        if (m_keyIds[k] == IDC_FC_SAVE || m_keyIds[k] == IDC_FC_LOAD) continue;
        m_keys[k].m_textColour = KeyColour(m_keyIds[k]);
    }
}

void CFormulaCalculatorDlg::OnDrawItem(int id, DRAWITEMSTRUCT* item)
{
    if (CKeypadButton* key = Key(id)) key->DrawItem(item);
}

int CFormulaCalculatorDlg::visibleLines() const
{
    CFileSession* s = session();
    return s ? s->GetVisibleProfilesNumber() : 0;
}

// Refills the result list with the columns that can hold a number, leaving out text columns. It
// works without a session too, leaving the list empty, and then OnCheckFormula reports a missing
// result column if it gets that far.
void CFormulaCalculatorDlg::FillResultColumns()
{
    auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FC_RESULT_LIST));
    CFileSession* s = session();
    if (!list) return;
    list->ResetContent();
    if (s) {
        for (int column = 1; column <= s->GetChannelNumber(); ++column) {
            // Columns are numbered from 1 here, while GetFileChanIndex takes a display position
            // from 0 and returns the channel's index in the file. The same conversion recurs
            // wherever a column number meets the session.
            if (s->GetColumnDataType(s->GetFileChanIndex(column - 1)) == DT_TEXT) continue;
            const int index = list->AddString(CKVSpreadSheetView::GetColumnLetters(column));
            // The column number travels as item data because the list is sorted by text: "AA"
            // comes before "B", so the position in the list does not tell the column.
            list->SetItemData(index, static_cast<DWORD_PTR>(column));
        }
    }
    if (visibleLines() < 2)
        if (CWnd* allLines = GetDlgItem(IDC_FC_ALL_LINES)) allLines->EnableWindow(FALSE);
}

// Sets the From box from outside the dialog. The boxes are read first so that other unsaved typing
// survives, and with All Rows checked the row is ignored, since the range is then fixed.
void CFormulaCalculatorDlg::SetFirstRow(int row)
{
    UpdateData(TRUE);
    if (!m_allRows) m_from = row;
    UpdateData(FALSE);
}

// The counterpart of SetFirstRow for the To box, under the same All Rows rule. The order of the
// two bounds is not checked here; OnCheckFormula refuses a last row below the first.
void CFormulaCalculatorDlg::SetLastRow(int row)
{
    UpdateData(TRUE);
    if (!m_allRows) m_to = row;
    UpdateData(FALSE);
}

// Selects the entry whose item data is the given column and returns its list position, not the
// column. A column that is not listed, such as a text column, falls back to the first entry; an
// empty list gives CB_ERR.
int CFormulaCalculatorDlg::SelectResultColumn(int column)
{
    auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FC_RESULT_LIST));
    if (!list) return CB_ERR;
    list->SetCurSel(CB_ERR);
    for (int k = 0; k < list->GetCount(); ++k)
        if (static_cast<int>(list->GetItemData(k)) == column) list->SetCurSel(k);
    if (list->GetCurSel() == CB_ERR) list->SetCurSel(0);
    return list->GetCurSel();
}

// Remembers the row count for a later click on All Rows. If that box is already checked, the range
// is widened or narrowed to 1..n at once.
void CFormulaCalculatorDlg::SetRowCount(int n)
{
    m_rowCount = n;
    UpdateData(TRUE);
    if (m_allRows) {
        m_from = 1;
        m_to = n;
        UpdateData(FALSE);
    }
}

// ------------------------------------------------------------------------------------------------ editing

CEdit* CFormulaCalculatorDlg::formulaBox()
{
    return dynamic_cast<CEdit*>(GetDlgItem(IDC_FC_FORMULA));
}

// Replaces the selection in the formula box with the text, or inserts it at the caret when nothing
// is selected. With "A+B" and the B selected, the sin key gives "A+sin(" and puts the caret at 2 +
// 4 = 6.
void CFormulaCalculatorDlg::InsertText(const std::string& text)
{
    if (!UpdateData(TRUE)) return;
    CEdit* box = formulaBox();
    if (!box) return;
    int start = 0, end = 0;
    box->GetSel(start, end);
    // Both ends are limited to the text just read, and end to no less than start, so that erase
    // and insert cannot get a position beyond the string or a negative length.
    start = std::clamp(start, 0, static_cast<int>(m_formula.size()));
    end = std::clamp(end, start, static_cast<int>(m_formula.size()));
    m_formula.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    m_formula.insert(static_cast<std::size_t>(start), text);
    UpdateData(FALSE);
    box->SetFocus();
    const int caret = start + static_cast<int>(text.size());
    // The caret is set last because UpdateData(FALSE) rewrites the box and loses the selection.
    // Focus goes back to the box so that typing can go on after a key is clicked.
    box->SetSel(caret, caret);
}

// Serves the whole keypad, since the message map routes id ranges here. An id within a range that
// belongs to no key yields empty text and changes nothing.
void CFormulaCalculatorDlg::OnKey(UINT id)
{
    const std::string text = KeyText(static_cast<int>(id));
    if (!text.empty()) InsertText(text);
}

// The common part of Backspace and Delete. A selection is removed whole in either case; otherwise
// one character goes, before the caret or after it. At the end of "sin(", Backspace leaves "sin"
// with the caret at 3, while Delete does nothing.
void CFormulaCalculatorDlg::editFormula(bool backspace)
{
    if (!UpdateData(TRUE)) return;
    CEdit* box = formulaBox();
    if (!box) return;
    int start = 0, end = 0;
    box->GetSel(start, end);
    const int length = static_cast<int>(m_formula.size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    int caret = start;
    if (end > start) {
        m_formula.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    } else if (backspace && start > 0) {
        m_formula.erase(static_cast<std::size_t>(start - 1), 1);
        caret = start - 1;
    } else if (!backspace && start < length) {
        m_formula.erase(static_cast<std::size_t>(start), 1);
    }
    UpdateData(FALSE);
    box->SetFocus();
    box->SetSel(caret, caret);
}

void CFormulaCalculatorDlg::OnBackspace()
{
    editFormula(true);
}
void CFormulaCalculatorDlg::OnDeleteKey()
{
    editFormula(false);
}

// Empties the formula, the result and the row label. Reading the controls first keeps the row
// bounds and check boxes as the user left them.
void CFormulaCalculatorDlg::OnClear()
{
    if (!UpdateData(TRUE)) return;
    m_formula.clear();
    m_result.clear();
    m_rowLabel.clear();
    UpdateData(FALSE);
    if (CEdit* box = formulaBox()) {
        box->SetFocus();
        box->SetSel(0, 0);
    }
}

// With All Rows checked, the range becomes 1 to the last count given to SetRowCount and its boxes
// are locked. Unchecking it unlocks them, keeps the numbers as a starting point and also clears
// All Lines.
void CFormulaCalculatorDlg::OnAllRows()
{
    if (!UpdateData(TRUE)) return;
    const bool several = visibleLines() >= 2;
    if (CWnd* allLines = GetDlgItem(IDC_FC_ALL_LINES)) allLines->EnableWindow(several);
    for (int id : {IDC_FC_FROM, IDC_FC_TO})
        if (CWnd* box = GetDlgItem(id)) box->EnableWindow(!m_allRows);
    if (!m_allRows) {
        m_allLines = 0;
    } else {
        m_from = 1;
        m_to = m_rowCount;
    }
    UpdateData(FALSE);
}

// ------------------------------------------------------------------------------------------------ formula files

void CFormulaCalculatorDlg::OnSaveFormula()
{
    if (!UpdateData(TRUE)) return;
    CFileDialog dialog(FALSE, "fml", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFormulaFilter, this);
    if (dialog.DoModal() != IDOK) return;
    // A text file: each line break of the formula written as CR LF, nothing after the last character.
    std::string bytes;
    for (std::size_t k = 0; k < m_formula.size(); ++k) {
        const char c = m_formula[k];
        // Skips the CR of a CR LF pair, since the LF that follows writes both characters. A lone
        // CR or a lone LF becomes a pair as well, so "A\nB" is written with CR LF between the
        // letters.
        if (c == '\r' && k + 1 < m_formula.size() && m_formula[k + 1] == '\n') continue;
        if (c == '\n' || c == '\r')
            bytes += "\r\n";
        else
            bytes += c;
    }
    // Written whole or not at all: a failed save keeps the file that was there.
    if (!kvsys::WriteFileAtomically(dialog.GetPathName(), bytes))
        AfxMessageBox("File could not be opened\n" + KVErrorText(static_cast<DWORD>(errno)).substr(0, 1024));
}

void CFormulaCalculatorDlg::OnLoadFormula()
{
    // The current formula is replaced only at the very end, so a cancelled dialog, a file that
    // cannot be read or a line that is too long leaves it as it was.
    if (!UpdateData(TRUE)) return;
    CFileDialog dialog(TRUE, "fml", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFormulaFilter, this);
    if (dialog.DoModal() != IDOK) return;
    CStdioFile file;
    CFileException error;
    if (!file.Open(dialog.GetPathName(), CFile::modeRead | CFile::typeText, &error)) {
        AfxMessageBox("File could not be opened\n" + KVErrorText(static_cast<DWORD>(error.m_lOsError)).substr(0, 1024));
        return;
    }
    std::string line;
    try {
        // The formula is the first line of the file. ReadString returns false when there is
        // nothing to read, so an empty file loads as an empty formula and not as an error.
        if (!file.ReadString(line)) line.clear();
        file.Close();
    } catch (const CFileException& e) {
        // Abort closes the file without throwing, unlike Close, so no second exception can leave
        // the handler.
        file.Abort();
        AfxMessageBox("File could not be opened\n" + KVErrorText(static_cast<DWORD>(e.m_lOsError)).substr(0, 1024));
        return;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Positions within a formula are counted up to 65535: a longer one could not be checked.
    if (line.size() > kLongestFormula) {
        AfxMessageBox("The formula of the file is longer than " + std::to_string(kLongestFormula) + " characters");
        return;
    }
    m_formula = line;
    UpdateData(FALSE);
}

// ------------------------------------------------------------------------------------------------ moving and leaving

void CFormulaCalculatorDlg::OnLButtonDown(UINT, CPoint point)
{
    // Starts moving the window by its client area. The start point is kept in screen coordinates
    // because client coordinates shift along with the window, and the capture keeps mouse messages
    // coming when the pointer leaves it.
    m_dragging = true;
    m_dragFrom = point;
    ClientToScreen(&m_dragFrom);
    SetCapture();
}

void CFormulaCalculatorDlg::OnMouseMove(UINT flags, CPoint point)
{
    // The button state is tested as well as the flag, so the window does not follow the pointer if
    // the release never reached the dialog.
    if (!m_dragging || !(flags & MK_LBUTTON)) return;
    ClientToScreen(&point);
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left + point.x - m_dragFrom.x, r.top + point.y - m_dragFrom.y, r.Width(), r.Height());
    // The current point becomes the base of the next step, so each move adds just the latest
    // difference: from 100,100 to 110,95 shifts the window by +10,-5.
    m_dragFrom = point;
}

void CFormulaCalculatorDlg::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging) return;
    m_dragging = false;
    ReleaseCapture();
}

// Hides the window without destroying it, so formula, range and result column are still there when
// it is shown again. The view's two members are reset so that it no longer counts the calculator
// as open.
void CFormulaCalculatorDlg::OnCancel()
{
    if (m_view) {
        m_view->m_formulaCalculatorOpened = FALSE;
        m_view->m_formulaCalculatorState = -1;
    }
    ShowWindow(SW_HIDE);
}

// ------------------------------------------------------------------------------------------------ check

BOOL CFormulaCalculatorDlg::CheckColumnNames()
{
    // Works on the names the parser found, so SetFormula must have been called. ROW and FROW are
    // not columns and pass. Any other name must convert to a position from 0 to channels - 1;
    // without a session no column name passes.
    CFileSession* s = session();
    const int channels = s ? s->GetChannelNumber() : 0;
    for (int k = 0; k < m_parser.GetVariableNumber(); ++k) {
        const std::string name = m_parser.GetVariableName(k);
        if (name == "ROW" || name == "FROW") continue;
        const int index = CKVSpreadSheetView::GetColumnIndexFromLetters(name);
        if (index < 0 || index >= channels) return FALSE;
    }
    return TRUE;
}

// The highest number of decimals among the columns named in the formula, or -1 when it names none
// or none has a number set: columns with 2, 4 and -1 give 4. OnOK offers the result to a target
// column that has no setting of its own.
int CFormulaCalculatorDlg::GetLargestDecimals()
{
    CFileSession* s = session();
    int largest = -1;
    if (!s) return largest;
    for (int k = 0; k < m_parser.GetVariableNumber(); ++k) {
        const std::string name = m_parser.GetVariableName(k);
        if (name == "ROW" || name == "FROW") continue;
        const int index = CKVSpreadSheetView::GetColumnIndexFromLetters(name);
        if (index < 0 || index >= s->GetChannelNumber()) continue;
        largest = std::max(largest, s->GetChannelNumDecPlaces(s->GetFileChanIndex(index)));
    }
    return largest;
}

namespace {
long locationsBefore(CFileSession& s, int line)
{
    long n = 0;
    for (int l = 0; l < line; ++l) n += s.GetProfileLocationNum(l, 0);
    return n;
}
}  // namespace

// Hands the parser a value for each name at one row, counted from 1 within the line. Returns 0 as
// soon as a named column has no number there, in which case names further on have not been set and
// the calculated value must not be shown as a result.
int CFormulaCalculatorDlg::SetRowValues(int line, long row)
{
    CKVSpreadSheetDoc* doc = document();
    CFileSession* s = session();
    if (!doc || !s) return 0;
    for (int k = 0; k < m_parser.GetVariableNumber(); ++k) {
        const std::string name = m_parser.GetVariableName(k);
        if (name.empty()) continue;
        double value = 0;
        if (name == "ROW") {
            value = static_cast<double>(row);
        } else if (name == "FROW") {
            value = static_cast<double>(row + locationsBefore(*s, line));
        } else {
            const int index = CKVSpreadSheetView::GetColumnIndexFromLetters(name);
            if (index < 0 || index >= s->GetChannelNumber()) continue;
            const KVCellValue v = doc->ReadCell(line, index + 1, row);
            switch (v.type) {
            case DT_FLOAT:
                // A float cell holds the missing value rounded to single precision, so it is
                // compared with kMissing rounded in the same way, and not with the double itself.
                if (std::fabs(static_cast<double>(v.f) - static_cast<double>(static_cast<float>(kMissing))) < 0.0001)
                    return 0;
                value = static_cast<double>(v.f);
                break;
            case DT_DOUBLE:
                if (nearMissing(v.d)) return 0;
                value = v.d;
                break;
            case DT_INT:
            case DT_LONG:
                // In integer columns the largest value of the type marks a missing cell:
                // 2147483647 here and 32767 for short.
                if (v.l == 2147483647) return 0;
                value = v.l;
                break;
            case DT_SHORT:
                if (v.i == 32767) return 0;
                value = v.i;
                break;
            default: return 0;
            }
        }
        m_parser.SetFunctConst(name, value);
    }
    return 1;
}

// Tests the formula on the first row of the range and shows the value or an error. Bounds are
// tested first, then names, then the calculation and the result column. The outcome is left in
// m_checkFailed and m_result, which OnOK reads straight afterwards.
void CFormulaCalculatorDlg::OnCheckFormula()
{
    if (!UpdateData(TRUE)) return;
    m_parser.SetFormula(m_formula);
    m_checkFailed = 0;
    CFileSession* s = session();
    // Without a session the count is 0, and no m_from is both at least 1 and at most 0, so the
    // bounds test returns. That is why s can be used without a null test further down.
    const long n = s ? s->GetCurProfileLocNumber() : 0;
    if (m_from < 1 || m_from > n || m_to < 1 || m_to > n || m_to < m_from) {
        m_result = "ERROR: Check the row bounds";
        m_checkFailed = 1;
        UpdateData(FALSE);
        return;
    }
    if (!CheckColumnNames()) {
        m_result = "ERROR: Error in column name";
        m_checkFailed = 1;
        UpdateData(FALSE);
        return;
    }
    const int line = s->GetCurrentProfile();
    // The calculation still runs when a cell of this row is missing, because it also finds errors
    // in the formula. The flag then just turns the shown value into "*".
    const int hasValues = SetRowValues(line, m_from);
    char label[64];
    std::snprintf(label, sizeof label, "Row: %d", m_from);
    m_rowLabel = label;
    m_parser.m_radians = m_degreeRadians;
    std::uint16_t position = 0;
    std::string message;
    const double value = m_parser.Calculation(position, message);
    auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FC_RESULT_LIST));
    int selectFrom = -1, selectTo = -1;
    // A position other than 0 points at the faulty character, counted from 1. Position 3 selects
    // characters 2 to 3 of the box, which is the third one. A message without a position is
    // handled below and leaves the caret at the end.
    if (position != 0) {
        m_result = "ERROR: " + message;
        selectFrom = position - 1;
        selectTo = position;
        m_checkFailed = 1;
    } else {
        if (!list || list->GetCurSel() == CB_ERR) {
            m_result = "ERROR: Error in result column name";
            m_checkFailed = 1;
        } else if (!message.empty()) {
            m_result = "ERROR: " + message;
            m_checkFailed = 1;
        } else {
            const int target = static_cast<int>(list->GetItemData(list->GetCurSel()));
            const DataType type = s->GetColumnDataType(s->GetFileChanIndex(target - 1));
            const double t = std::trunc(value);
            // Shows what the target column could store. For an integer column 12.7 appears as
            // "12"; a value outside the type's range appears as "*". The range tests come before
            // the casts because casting a double that does not fit is undefined.
            if (!hasValues || !std::isfinite(value))
                m_result = "*";
            else if (type == DT_FLOAT || type == DT_DOUBLE)
                m_result = printed("%f", value);
            else if ((type == DT_INT || type == DT_LONG) && value > -2147483647.0 && value < 2147483647.0)
                m_result = std::to_string(static_cast<long long>(t));
            else if (type == DT_SHORT && value > -32767.0 && value < 32767.0)
                m_result = std::to_string(static_cast<long long>(t));
            else
                m_result = "*";
        }
        selectFrom = selectTo = static_cast<int>(m_formula.size());
    }
    UpdateData(FALSE);
    if (CEdit* box = formulaBox()) {
        box->SetFocus();
        box->SetSel(selectFrom, selectTo);
    }
}

// ------------------------------------------------------------------------------------------------ apply

KVUndoInfo CFormulaCalculatorDlg::BuildUndoRecord(const std::vector<int>& lines, const std::vector<long>& starts,
                                                  const std::vector<long>& ends, int line, int column)
{
    // Collects the stored texts of the ranges about to be overwritten, so it must run before
    // ComputeRows. The three vectors are parallel, one entry per line, with rows and column
    // counted from 1.
    KVUndoInfo record;
    record.undoType = UNDO_CHANNEL_RANGES;
    record.profile = line;
    record.selChan = column;
    record.totalProfile = static_cast<int>(lines.size());
    CKVSpreadSheetDoc* doc = document();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        record.startLocation.push_back({static_cast<int>(starts[k])});
        record.endLocation.push_back({static_cast<int>(ends[k])});
        // The document counts from 0 and takes a length, so rows 3 to 7 become start 2 and 5 - 1 +
        // 1 = 5 cells.
        record.cellValue.push_back(
            doc->GetStoredColumnTexts(lines[k], column - 1, starts[k] - 1, ends[k] - starts[k] + 1));
    }
    return record;
}

// Calculates the target column for rows first to last of one line and writes it to the file. It
// reads the named columns, evaluates in blocks, replaces unusable results with missing, writes
// around deleted locations and tells the other views. The formula must already be in the parser;
// total and done carry the progress over several lines.
void CFormulaCalculatorDlg::ComputeRows(int line, int column, long first, long last, long total, long& done)
{
    CFileSession& s = *session();
    CKVSpreadSheetDoc* doc = document();
    const int target = s.GetFileChanIndex(column - 1);
    const DataType type = s.GetColumnDataType(target);
    const DisplayFormat displayFormat = s.GetChannelDisplayFormat(target);
    char text[1024];
    std::snprintf(text, sizeof text, "Calculation...Column: %s Line: %s", s.GetChannelName(target).c_str(),
                  s.GetProfileName(line).c_str());
    m_progress.SetText(text);
    const long count = std::max(0L, last - first + 1);
    // An empty line comes with last = 0 and first = 1, giving a count of 0; nothing is read,
    // written or added to done.
    if (count == 0) return;
    // Compiled once per formula; the compiled form gives the interpreter's values and failures.
    if (!m_programMade || m_programFormula != m_parser.GetFormula()) {
        m_compiled = m_parser.Compile(m_program);
        m_programFormula = m_parser.GetFormula();
        m_programMade = true;
    }

    // The values of every name over the rows, read in one block per column.
    const int names = m_parser.GetVariableNumber();
    std::vector<std::vector<double>> values(static_cast<std::size_t>(names));
    // One flag per row, cleared when any named column lacks a value there. It is kept apart from
    // the values because a formula could turn a missing marker into an ordinary-looking number.
    std::vector<unsigned char> hasValues(static_cast<std::size_t>(count), 1);
    const long before = locationsBefore(s, line);
    for (int k = 0; k < names; ++k) {
        const std::string name = m_parser.GetVariableName(k);
        std::vector<double>& v = values[static_cast<std::size_t>(k)];
        v.assign(static_cast<std::size_t>(count), 0.0);
        if (name == "ROW" || name == "FROW") {
            const long offset = name == "FROW" ? before : 0;
            // For ROW the offset is 0. For FROW it is the row count of the lines before: with
            // first = 5 and 150 rows before, the series starts at 155.
            for (long i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = static_cast<double>(first + i + offset);
            continue;
        }
        const int index = CKVSpreadSheetView::GetColumnIndexFromLetters(name);
        if (index < 0 || index >= s.GetChannelNumber()) continue;
        const int channel = s.GetFileChanIndex(index);
        // A column without numbers leaves no row with a usable input. The second test relies on
        // the order of the DataType enumerators, so a numeric type added after DT_SHORT would be
        // treated as having no values.
        if (s.GetColumnDataType(channel) == DT_TEXT || s.GetColumnDataType(channel) > DT_SHORT) {
            std::fill(hasValues.begin(), hasValues.end(), 0);
            continue;
        }
        long read = 0;
        double* block = nullptr;
        // Fills block with the line's values from location 0 and read with their number. The array
        // belongs to this function from here on and is released after the copy.
        s.FillDblArrTotalChanData(channel, read, block, 0, line);
        for (long i = 0; i < count; ++i) {
            const long location = first - 1 + i;
            // Rows count from 1 and locations from 0, hence first - 1. A row beyond the values
            // delivered, or a channel that delivered none, counts as missing.
            const double x = block && location < read ? block[location] : kMissing;
            if (nearMissing(x)) hasValues[static_cast<std::size_t>(i)] = 0;
            v[static_cast<std::size_t>(i)] = x;
        }
        delete[] block;
    }

    // The results, in blocks so that the progress moves.
    std::vector<double> results(static_cast<std::size_t>(count), kMissing);
    std::vector<unsigned char> failed(static_cast<std::size_t>(count), 0);
    const bool date = displayFormat == DF_DATE || displayFormat == DF_TIME;
    int shown = -1;
    constexpr long kStep = 1 << 16;
    std::vector<const double*> columns(static_cast<std::size_t>(names));
    for (long from = 0; from < count; from += kStep) {
        const long n = std::min(kStep, count - from);
        // The compiled program takes a whole block at once; a formula that did not compile goes
        // through the parser row by row. Both fill the same results and failed arrays, so the
        // steps after this do not differ.
        if (m_compiled) {
            // Each pointer is moved to the start of the block, so the program can index its rows
            // from 0 to n - 1. For 150000 rows there are blocks of 65536, 65536 and 18928.
            for (int k = 0; k < names; ++k)
                columns[static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(k)].data() + from;
            m_program.Evaluate(columns.data(), n, m_parser.m_radians, results.data() + from, failed.data() + from);
        } else {
            for (long i = from; i < from + n; ++i) {
                if (!hasValues[static_cast<std::size_t>(i)]) continue;
                for (int k = 0; k < names; ++k)
                    m_parser.SetFunctConst(m_parser.GetVariableName(k),
                                           values[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)]);
                std::uint16_t position = 0;
                std::string message;
                results[static_cast<std::size_t>(i)] = m_parser.Calculation(position, message);
                // The parser reports failure in two ways, by a position in the formula or by a
                // message alone, and either one spoils the row.
                failed[static_cast<std::size_t>(i)] = position != 0 || !message.empty();
            }
        }
        for (long i = from; i < from + n; ++i) {
            double& r = results[static_cast<std::size_t>(i)];
            // Missing input is tested before failure. The compiled path evaluates such rows too,
            // and with the order reversed they could be reported to the user as errors instead of
            // just staying empty.
            if (!hasValues[static_cast<std::size_t>(i)]) {
                r = kMissing;
            } else if (failed[static_cast<std::size_t>(i)] || !std::isfinite(r)) {
                r = kMissing;
                // Rows are recorded as numbered within their line, so the same number can be added
                // by several lines; OnOK drops the repeats when it lists them.
                m_failedRows.push_back(first + i);
            } else {
                // A date or time channel takes no number: its format check turns the text away.
                r = date ? kMissing : storedResult(type, r);
            }
        }
        // Progress over the whole run: with 200000 rows in total, 100000 done and a first block of
        // 65536, it shows 82. The lower limit of 1 rules out a division by zero, and the bar is
        // touched only when the whole percentage changes.
        const int percent = static_cast<int>((done + from + n) * 100 / std::max(total, 1L));
        if (percent != shown) {
            m_progress.SetPos(percent);
            shown = percent;
        }
    }

    // Written in runs between the deleted locations, which keep their values.
    long k = 0;
    // With locations 0 to 5 and location 2 deleted, this writes 0 to 1 and then 3 to 5. Both loops
    // test the bound before using k or end as a location.
    while (k < count) {
        if (s.IsProfileLocMarkedToDelete(line, first - 1 + k)) {
            ++k;
            continue;
        }
        long end = k + 1;
        while (end < count && !s.IsProfileLocMarkedToDelete(line, first - 1 + end)) ++end;
        s.WriteProfChanDataToFile(results.data() + k, end - k, target, line, static_cast<int>(first - 1 + k));
        k = end;
    }
    // The plotter's data is refreshed only if the current line was the one calculated; the grid is
    // told about any line.
    if (CPlotterAppData* plot = s.GetPlotterAppData(); plot && line == s.GetCurrentProfile())
        plot->RefreshChannelData(target);
    if (CGridAppData* grid = s.GetGridAppData()) grid->RefreshProfileChanData(line, target);
    if (doc) doc->NotifyChannelData();
    // The next call counts its percentage on from here, so done must grow by the full count,
    // deleted locations included.
    done += count;
}

// Applies the formula to the result column and leaves the dialog open. The formula is checked
// first, the old values are gathered for undo before anything is written, and the other
// applications are notified at the end.
void CFormulaCalculatorDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    OnCheckFormula();
    m_largestDecimals = GetLargestDecimals();
    if (m_checkFailed) {
        AfxMessageBox(m_result);
        return;
    }
    CKVSpreadSheetDoc* doc = document();
    CFileSession* s = session();
    auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FC_RESULT_LIST));
    if (!doc || !s || !list) return;
    if (s->GetFileMode() == SVY_READ_ONLY) {
        AfxMessageBox("There is no active file opened in Read-Write Mode");
        return;
    }
    // The selection is valid here: OnCheckFormula fails when no result column is selected, and
    // that case has returned above.
    const int target = static_cast<int>(list->GetItemData(list->GetCurSel()));
    doc->SetCurrentColumn(target);
    CWaitCursor wait;
    const int channel = s->GetFileChanIndex(target - 1);
    const DataType type = s->GetColumnDataType(channel);
    const DisplayFormat displayFormat = s->GetChannelDisplayFormat(channel);
    const int decimals = s->GetChannelNumDecPlaces(channel);
    // A float or double column without a decimals setting takes the largest one among the source
    // columns: sources with 2 and 3 give it 3. A column with its own setting keeps it, and so do
    // integer columns.
    const bool adopt = (type == DT_FLOAT || type == DT_DOUBLE) && decimals == -1 && m_largestDecimals != -1;
    if (adopt) s->SetChannelNumDecPlaces(channel, m_largestDecimals);
    m_parser.m_radians = m_degreeRadians;
    // Forces a fresh compilation for this run. ComputeRows then reuses the program for all the
    // lines that follow.
    m_programMade = false;
    m_failedRows.clear();
    const int line = s->GetCurrentProfile();
    long done = 0;
    if (!m_allLines) {
        // The old values must be read before ComputeRows overwrites them, or undo would restore
        // the new ones.
        const KVUndoInfo record = BuildUndoRecord({line}, {m_from}, {m_to}, line, target);
        s->SetUndoInfoIndex(s->GetUndoInfoIndex() + 1);
        s->SetUndoInfoData(record);
        ComputeRows(line, target, m_from, m_to, m_to - m_from + 1, done);
    } else {
        std::vector<int> lines;
        std::vector<long> starts, ends;
        long total = 0;
        // Here each line is taken whole, from row 1 to its own last row, so the From and To values
        // play no part. The total is summed up before any calculation because the progress needs
        // it from the first block on.
        for (int l = 0; l < s->GetRealProfileNumber(); ++l) {
            lines.push_back(l);
            starts.push_back(1);
            ends.push_back(s->GetProfileLocationNum(l, 0));
            total += ends.back();
        }
        // One record covers all the lines, and it is complete before the first of them is written.
        KVUndoInfo record = BuildUndoRecord(lines, starts, ends, line, target);
        for (std::size_t k = 0; k < lines.size(); ++k) ComputeRows(lines[k], target, 1, ends[k], total, done);
        s->SetUndoInfoIndex(s->GetUndoInfoIndex() + 1);
        s->SetUndoInfoData(std::move(record));
    }
    if (adopt) {
        // Puts back the display format read before the calculation and sets the adopted decimals
        // after it, so the column ends with both.
        s->SetChannelDisplayFormat(channel, displayFormat);
        s->SetChannelNumDecPlaces(channel, m_largestDecimals);
    }
    s->SendMessageToApp(APP_SPREADSHEET, UM_REFRESH_CHANNEL_DATA, 0, 0);
    s->SendMessageToApp(APP_PLOTTER, UM_REFRESH_CHANNEL_DATA, 1, channel);
    s->SendMessageToApp(APP_GRID, UM_REFRESH_CHANNEL_DATA, 2, -1);
    // Failed rows replace the value that the check left in the result box; without failures that
    // value stays. A row that failed in two lines is listed once, so 4, 7, 4 reads "4,7".
    if (!m_failedRows.empty()) {
        m_result = "Error occured for row(s): ";
        std::vector<long> listed;
        for (long row : m_failedRows) {
            if (std::find(listed.begin(), listed.end(), row) != listed.end()) continue;
            if (!listed.empty()) m_result += ",";
            m_result += std::to_string(row);
            listed.push_back(row);
        }
    }
    m_progress.Clear();
    UpdateData(FALSE);
}
