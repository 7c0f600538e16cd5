#pragma once
// The percent window: a small modeless window with a progress bar and a percent text, shown while a session
// copies, breaks or merges a file. It takes UM_COPY_PERCENT (wParam: the percent).
#include <functional>
#include <memory>
#include <string>

#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class KV_EXPORT CPercentDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 2000 };
    static constexpr int IDC_PERCENT_BAR = 2000;
    static constexpr int IDC_PERCENT_TEXT = 2001;

    CPercentDialog();
    ~CPercentDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Moves the bar to n and shows "n%".
    void SetPercent(int n);

    // Where sessions get their percent windows from: a plain CPercentDialog unless the host says otherwise.
    // SetMaker returns the maker it replaces; an empty maker restores the plain one.
    using Maker = std::function<std::unique_ptr<CPercentDialog>()>;
    static Maker SetMaker(Maker maker);
    static std::unique_ptr<CPercentDialog> Make();

    CProgressCtrl m_progress;
    std::string m_percent;

protected:
    LRESULT OnCopyPercent(WPARAM wParam, LPARAM lParam);
};
