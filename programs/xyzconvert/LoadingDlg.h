#pragma once
// The modeless progress dialog the tools show during their passes over the file: a bar, the number and a "%".
// The bar and the number are repainted only when the value shown changes.
#include <string>

#include "XyzConvertIds.h"
#include "kv/ui/controls.h"
#include "kv/ui/dialog.h"

class CLoadingDlg : public CDialog {
public:
    enum { IDD = IDD_LOADING };
    static constexpr int kUpperLimit = 32000;
    explicit CLoadingDlg(CWnd* parent = nullptr);
    // Made and shown, centred on the parent.
    BOOL Create(CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Keeps lower; an upper bound above 32000 is taken as 32000.
    void SetRange(short lower, int upper);
    // The bar at the value cut to an integer, the number value x 100 / (upper - lower) (0 for an empty range).
    void SetPos(float value);
    // The bar and the number at value.
    void SetPos(short value);
    void SetTitle(const std::string& title);
    short Lower() const { return m_lower; }
    short Upper() const { return m_upper; }
    const std::string& NumberText() const { return m_number; }
    int Repaints() const { return m_repaints; }

    CProgressCtrl m_bar;

private:
    void show(int bar, const std::string& number);
    short m_lower = 0, m_upper = 100;
    std::string m_number = "0";
    int m_shownBar = 0;
    int m_repaints = 0;
};
