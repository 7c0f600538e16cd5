/*
 * Gives the view libraries access to the application object and the main frame through the
 * CViewHost interface. Session, reopening, font and placement requests go straight to the
 * application object. Toolbar and status bar requests look up the frame anew on each call and
 * answer null or FALSE while it or the bar is not there.
 */
#include "view_host.h"

#include "MainFrm.h"
#include "kv/app/KavrelApp.h"
#include "kv/ui/bars.h"
#include "kv/ui/frame.h"
#include "kv/user_messages.h"

namespace {

void sendViewCommand(const char* text)
{
    if (!text) return;
    // SendMessage returns only after the message is handled, so the text behind the pointer need
    // only live until then; a posted message would need it to live longer.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(UM_VIEW_COMMAND, 0, reinterpret_cast<LPARAM>(text));
}

class CProgramViewHost final : public CViewHost {
public:
    explicit CProgramViewHost(CKavrelApp& app) : m_app(app) { }

    const std::vector<CFileSession*>& GetSessionList() const override { return m_app.GetSessionList(); }
    int GetActiveIndex() const override { return m_app.GetActiveIndex(); }

    void RequestReopen(const KVReopenState& state) override { m_app.RequestReopen(state); }
    int PendingReopenLine() const override { return m_app.ReloadLine(); }
    KVGridChannelPreset GetGridChannelPreset() const override { return m_app.GridChannelPreset(); }

    LOGFONT GetSpreadsheetFont() const override { return m_app.GetSpreadsheetFont(); }
    COLORREF GetSpreadsheetFontColor() const override { return m_app.GetSpreadsheetFontColor(); }

    CStatusBar* GetStatusBar() override
    {
        // A dynamic_cast of null gives null, so a missing main window, one that is no frame and a
        // bar of another type all end in null.
        auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        return main ? dynamic_cast<CStatusBar*>(main->GetControlBar(AFX_IDW_STATUS_BAR)) : nullptr;
    }

    CToolBar* GetViewToolBar(KVViewKind view) override
    {
        CMainFrame* frame = m_app.MainFrame();
        if (!frame) return nullptr;
        // Stays null for a view whose library is not built in, since its case then assigns
        // nothing.
        CToolBar* bar = nullptr;
        switch (view) {
        case KVViewKind::SpreadSheet:
#ifdef KV_HAVE_SPREADSHEET
            bar = &frame->m_ssToolBar;
#endif
            break;
        case KVViewKind::Plotter:
#ifdef KV_HAVE_PLOTTER
            bar = &frame->m_plotToolBar;
#endif
            break;
        case KVViewKind::Grid: bar = &frame->m_gridToolBar; break;
        }
        // A bar object exists as a frame member before its window does, so only a bar with a
        // window is handed out.
        return bar && bar->GetSafeHwnd() ? bar : nullptr;
    }

    BOOL ReplaceGridButtonImage(UINT bitmapId, int imageIndex, COLORREF transparent) override
    {
        CMainFrame* frame = m_app.MainFrame();
        if (!frame || !frame->m_gridToolBar.GetSafeHwnd()) return FALSE;
        return frame->m_gridToolBar.ReplaceButtonImage(bitmapId, imageIndex, transparent);
    }

    // Writes rect only when it returns TRUE; a command that is not on the bar has a negative index
    // and leaves rect untouched.
    BOOL GetViewToolBarButtonRect(KVViewKind view, UINT commandId, RECT* rect) override
    {
        CToolBar* bar = GetViewToolBar(view);
        if (!bar || !rect) return FALSE;
        const int index = bar->CommandToIndex(commandId);
        if (index < 0) return FALSE;
        bar->GetItemRect(index, rect);
        return TRUE;
    }

    void ViewActivated(KVViewKind view) override
    {
        if (CMainFrame* frame = m_app.MainFrame()) frame->ViewActivated(view);
    }
    void ShowCurrentLine() override
    {
        sendViewCommand("SetCurrentProfileToList");
    }

protected:
    // Returns the application object's own slot by reference, so what the caller writes is kept
    // there. The spreadsheet leaves the switch and shares the final return, which gives every
    // value a slot.
    WINDOWPLACEMENT& PlacementSlot(KVViewKind view) override
    {
        switch (view) {
        case KVViewKind::Plotter: return m_app.PlotterPlacement();
        case KVViewKind::Grid: return m_app.GridPlacement();
        case KVViewKind::SpreadSheet: break;
        }
        return m_app.SpreadsheetPlacement();
    }

private:
    // Held by reference, so the host must not outlive the application object.
    CKavrelApp& m_app;
};

}  // namespace

std::unique_ptr<CViewHost> KVMakeProgramViewHost(CKavrelApp& app)
{
    return std::make_unique<CProgramViewHost>(app);
}
