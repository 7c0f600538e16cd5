#pragma once
// Dialogs from resource tables, data exchange between members and controls, and property sheets.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kv/ui/controls.h"
#include "kv/ui/resource.h"

class CDialog;

// The state of one UpdateData: the direction and the control being exchanged (where a failed check puts
// the focus).
class KV_EXPORT CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) { }
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    int m_idLastControl = 0;
    // Ends a failed exchange: the focus goes to the control and the exchange stops.
    [[noreturn]] void Fail();
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id) { return PrepareCtrl(id); }
};

// Thrown by Fail and caught by UpdateData.
struct KVDataExchangeFailure { };

KV_EXPORT void DDX_Text(CDataExchange* dx, int id, int& value);
KV_EXPORT void DDX_Text(CDataExchange* dx, int id, UINT& value);
KV_EXPORT void DDX_Text(CDataExchange* dx, int id, long& value);
KV_EXPORT void DDX_Text(CDataExchange* dx, int id, short& value);
KV_EXPORT void DDX_Text(CDataExchange* dx, int id, float& value);
KV_EXPORT void DDX_Text(CDataExchange* dx, int id, double& value);
KV_EXPORT void DDX_Text(CDataExchange* dx, int id, std::string& value);
// A number shown readable: with at most `decimals` decimals, trailing zeros dropped ("452037.5", "0.000147",
// "0"). Read back, the value keeps every digit while the edit still shows the text it was given; a text the user
// changed is read as typed (a text that is no number refused as DDX_Text refuses it).
KV_EXPORT void DDX_TextDecimals(CDataExchange* dx, int id, double& value, int decimals);
KV_EXPORT void DDX_Check(CDataExchange* dx, int id, int& value);
KV_EXPORT void DDX_Radio(CDataExchange* dx, int id, int& value);
KV_EXPORT void DDX_CBIndex(CDataExchange* dx, int id, int& index);
KV_EXPORT void DDX_CBString(CDataExchange* dx, int id, std::string& value);
KV_EXPORT void DDX_CBStringExact(CDataExchange* dx, int id, std::string& value);
KV_EXPORT void DDX_LBIndex(CDataExchange* dx, int id, int& index);
KV_EXPORT void DDX_LBString(CDataExchange* dx, int id, std::string& value);
KV_EXPORT void DDX_Slider(CDataExchange* dx, int id, int& value);
KV_EXPORT void DDX_Control(CDataExchange* dx, int id, CWnd& control);

KV_EXPORT void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
KV_EXPORT void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
KV_EXPORT void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue);
KV_EXPORT void DDV_MinMaxShort(CDataExchange* dx, short value, short minValue, short maxValue);
KV_EXPORT void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue);
KV_EXPORT void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
KV_EXPORT void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);

class KV_EXPORT CDialog : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    // The base class a test's typed dialog expectation converts through.
    using KVModalBase = CDialog;

    // The table is looked up in the library the dialog is made in first (library, the caller's by default).
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr, const void* library = KV_THIS_LIBRARY);
    ~CDialog() override;

    // Runs modally: builds the window, OnInitDialog, then waits for EndDialog (a test's responder answers
    // instead of a person). Returns the code given to EndDialog, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // Modeless.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    // Whether the run ended, and with what.
    bool KVEnded() const { return m_ended; }
    INT_PTR KVResult() const { return m_result; }
    bool KVIsModal() const { return m_modal; }
    UINT GetTemplateId() const { return m_templateId; }
    // The dialog units of its font.
    const KVDialogUnits& Units() const { return m_units; }
    // The dialog's table (its own, or one given in code).
    void SetTemplate(const KVDialogTemplate& dialog);
    const KVDialogTemplate* Template() const;
    BOOL MapDialogRect(RECT* rect) const;

    BOOL DestroyWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Handlers of the framework's default buttons.
    void KVOnOK() { OnOK(); }
    void KVOnCancel() { OnCancel(); }

    UINT m_nIDHelp = 0;

protected:
    // Builds the widgets from the table; used by DoModal, Create and property pages.
    bool build(QWidget* parent, bool asChild);
    UINT m_templateId;
    CWnd* m_pParentWnd;
    const void* m_library;
    bool m_modal = false;
    bool m_ended = false;
    INT_PTR m_result = -1;
    KVDialogUnits m_units;
    std::unique_ptr<KVDialogTemplate> m_ownTemplate;
    std::unique_ptr<CFont> m_dialogFont;
    struct ModalLoop;
    ModalLoop* m_loop = nullptr;
};

// Property sheets: one page shown at a time under tabs, OK / Cancel / Apply buttons.
constexpr UINT ID_APPLY_NOW = 0x3021;
constexpr UINT PSH_NOAPPLYNOW = 0x80;
// Wizards: a sheet whose pages follow each other by Back and Next, ending with Finish.
constexpr UINT PSH_WIZARD = 0x20;
constexpr UINT ID_WIZBACK = 0x3023, ID_WIZNEXT = 0x3024, ID_WIZFINISH = 0x3025;
constexpr DWORD PSWIZB_BACK = 0x1, PSWIZB_NEXT = 0x2, PSWIZB_FINISH = 0x4, PSWIZB_DISABLEDFINISH = 0x8;

class CPropertySheet;

class KV_EXPORT CPropertyPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0, const void* library = KV_THIS_LIBRARY);
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    void OnOK() override;
    void OnCancel() override;
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    // Wizard steps: Back and Next return 0 to go to the neighbouring page, -1 to stay, or the template id
    // of the page to go to; Finish returns FALSE to stay.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    void SetModified(BOOL changed = TRUE);
    bool IsModified() const { return m_modified; }
    CPropertySheet* GetSheet() const { return m_sheet; }
    std::string m_caption;
    BOOL KVCreatePage(CPropertySheet* sheet, QWidget* area);

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    bool m_modified = false;
};

class KV_EXPORT CPropertySheet : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    using KVModalBase = CPropertySheet;
    explicit CPropertySheet(const std::string& caption = {}, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;
    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    int GetPageIndex(CPropertyPage* page) const;
    // Wizard mode: no tabs; Back, Next (or Finish), Cancel. Call before DoModal or Create.
    void SetWizardMode() { m_psh |= PSH_WIZARD; }
    bool IsWizard() const { return (m_psh & PSH_WIZARD) != 0; }
    // Which wizard buttons are enabled (PSWIZB_); PSWIZB_FINISH shows Finish in place of Next.
    void SetWizardButtons(DWORD flags);
    DWORD KVWizardButtons() const { return m_wizardButtons; }
    virtual INT_PTR DoModal();
    BOOL Create(CWnd* parent = nullptr, DWORD style = 0);
    void EndDialog(int result);
    // Presses a sheet button as a user does: IDOK, IDCANCEL or ID_APPLY_NOW; in a wizard ID_WIZBACK,
    // ID_WIZNEXT, ID_WIZFINISH (IDOK stands for Finish). A button that is disabled does nothing.
    void PressButton(UINT id);
    void SetTitle(const std::string& title);
    void EnableApply(bool enable);
    bool KVEnded() const { return m_ended; }
    // Escape and the close box are the Cancel button.
    void OnClose() { PressButton(IDCANCEL); }
    void KVOnCancel() { PressButton(IDCANCEL); }
    DWORD m_psh = 0;

private:
    bool apply();
    void wizardStep(UINT id);
    void showWizardButtons();
    DWORD m_wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
    std::string m_caption;
    CWnd* m_parent;
    std::vector<CPropertyPage*> m_pages;
    int m_active = 0;
    bool m_ended = false;
    INT_PTR m_result = IDCANCEL;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
