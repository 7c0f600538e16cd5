#pragma once
// The base of the gravity correction dialog's pages: a child dialog with the options of one correction and its
// output choice ("Overwrite" an existing channel or "Create" a new one). The pages fill their lists from the
// dialog's channel list and are enabled while their correction is checked.
#include <string>
#include <vector>

#include "GravChannels.h"
#include "kv/ui/dialog.h"

class CGravityCorrectionDlg;

class CGravityPageDlg : public CDialog {
public:
    CGravityPageDlg(UINT templateId, int row, kvgrav::OutputControls output, std::string keyword,
                    std::vector<int> enabledControls);

    // Keeps the dialog and fills the page's lists from its channel list.
    void SetOwner(CGravityCorrectionDlg* owner);
    CGravityCorrectionDlg* GetOwner() const { return m_owner; }
    // The chosen channel when "Overwrite" is chosen, else -1.
    int GetOutputChannel();
    // The new name when "Create" is chosen, else the chosen entry's text and "_".
    std::string GetNewChannelName();
    // The whole output choice, as the run takes it.
    kvgrav::OutputChoice GetOutput();
    // Enables the page's controls when its correction is checked, disables them otherwise.
    void EnableByCheck();
    int Row() const { return m_row; }
    const kvgrav::OutputControls& Output() const { return m_output; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A page ends with its dialog, never by Enter or Escape of its own.
    void OnOK() override { }
    void OnCancel() override { }

protected:
    // Fills the page's lists (the output list; the tidal page adds its date and time lists).
    virtual void FillLists(const std::vector<kvgrav::ListedChannel>& channels);

    CGravityCorrectionDlg* m_owner = nullptr;
    int m_row;
    kvgrav::OutputControls m_output;
    std::string m_keyword;
    std::vector<int> m_enabled;
};
