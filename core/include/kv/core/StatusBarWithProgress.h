#pragma once
// A status bar with a progress control placed right after the text of its first pane.
#include "kv/export.h"
#include "kv/ui/bars.h"
#include "kv/ui/controls.h"
#include "kv/ui/msgmap.h"

class KV_EXPORT CStatusBarWithProgress : public CStatusBar {
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT IDC_PROGRESS = 28000;

    explicit CStatusBarWithProgress(int width = 100);
    ~CStatusBarWithProgress() override;

    virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // Name of the class for dynamic creation.
    virtual const char* GetRuntimeClass() const;
    // Shows or hides the control; the previous state.
    BOOL ShowProgressBar(BOOL show = TRUE);
    BOOL IsProgressBarVisible() const;
    void SetProgressBarWidth(int width);
    void SetRange(int lower, int upper);
    int SetPos(int pos);
    int OffsetPos(int pos);
    int SetStep(int step);
    int StepIt();
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);

    // Where the control goes: after a first-pane text of textWidth pixels, in a pane of the given rectangle.
    static CRect ProgressPlacement(const CRect& pane, int textWidth, int width);
    CProgressCtrl& Progress() { return m_progress; }

protected:
    void OnSize(UINT type, int cx, int cy);
    void placeProgress();

    CProgressCtrl m_progress;
    int m_width;
    BOOL m_visible;
};
