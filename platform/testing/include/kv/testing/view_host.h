#pragma once
// A stand-in of the program for view libraries tested without it: the sessions, the state kept across a reopen
// and the font a test sets, the frame's status bar and view toolbars it hands over, and every call the views
// make of the program written down in order. It registers itself while it lives.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kv/core/FileSession.h"
#include "kv/ui/bars.h"
#include "kv/ui/view_host.h"

namespace kvtest {

class StandInViewHost : public CViewHost {
public:
    StandInViewHost() { KVSetViewHost(this); }

    std::vector<CFileSession*> sessions;
    int activeIndex = -1;
    // The sessions the stand-in opened itself (OpenSession).
    std::vector<std::unique_ptr<CFileSession>> owned;
    int reloadLine = -1;
    std::vector<int> reloadChannels;
    KVGridChannelPreset gridPreset;
    WINDOWPLACEMENT placements[3]{};
    LOGFONT font;
    COLORREF fontColor = 0;
    CStatusBar* statusBar = nullptr;
    CToolBar* toolBars[3]{};
    // "activated <view>", "current line", "grid image <bitmap> <index> <colour>".
    std::vector<std::string> calls;

    // Opens the file (read-only when asked) into a session of its own, listed last and made the active one, as
    // the program opens a file; null when it does not open.
    CFileSession* OpenSession(const std::string& file, bool readOnly = false)
    {
        auto opened = std::make_unique<CFileSession>();
        std::string path = file;
        if (!opened->Open(OSM_OPEN, nullptr, path, readOnly ? 1 : 0)) return nullptr;
        sessions.push_back(opened.get());
        activeIndex = static_cast<int>(sessions.size()) - 1;
        owned.push_back(std::move(opened));
        return owned.back().get();
    }
    // The program closes the file of the session at index: it leaves the list and, when the stand-in opened it,
    // ends with its views.
    void CloseSession(int index)
    {
        if (index < 0 || index >= static_cast<int>(sessions.size())) return;
        CFileSession* ending = sessions[static_cast<std::size_t>(index)];
        sessions.erase(sessions.begin() + index);
        if (activeIndex >= static_cast<int>(sessions.size())) activeIndex = static_cast<int>(sessions.size()) - 1;
        std::erase_if(owned, [ending](const std::unique_ptr<CFileSession>& s) { return s.get() == ending; });
    }
    // Every session ends, what the tests changed in their files not saved.
    void CloseSessions()
    {
        for (auto& s : owned) s->changed = FALSE;
        sessions.clear();
        activeIndex = -1;
        owned.clear();
    }

    static const char* Name(KVViewKind view)
    {
        switch (view) {
        case KVViewKind::SpreadSheet: return "spreadsheet";
        case KVViewKind::Plotter: return "plotter";
        case KVViewKind::Grid: return "grid";
        }
        return "?";
    }

    const std::vector<CFileSession*>& GetSessionList() const override { return sessions; }
    int GetActiveIndex() const override { return activeIndex; }
    void RequestReopen(const KVReopenState& state) override
    {
        reloadLine = state.line;
        reloadChannels = state.plotterChannels;
        gridPreset = state.grid;
    }
    int PendingReopenLine() const override { return reloadLine; }
    KVGridChannelPreset GetGridChannelPreset() const override { return gridPreset; }
    LOGFONT GetSpreadsheetFont() const override { return font; }
    COLORREF GetSpreadsheetFontColor() const override { return fontColor; }
    CStatusBar* GetStatusBar() override { return statusBar; }
    CToolBar* GetViewToolBar(KVViewKind view) override { return toolBars[static_cast<int>(view)]; }
    BOOL ReplaceGridButtonImage(UINT bitmapId, int imageIndex, COLORREF transparent) override
    {
        calls.push_back("grid image " + std::to_string(bitmapId) + " " + std::to_string(imageIndex) + " " +
                        std::to_string(transparent));
        return toolBars[static_cast<int>(KVViewKind::Grid)] != nullptr;
    }
    BOOL GetViewToolBarButtonRect(KVViewKind view, UINT commandId, RECT* rect) override
    {
        CToolBar* bar = GetViewToolBar(view);
        if (!bar || !rect) return FALSE;
        const int index = bar->CommandToIndex(commandId);
        if (index < 0) return FALSE;
        bar->GetItemRect(index, rect);
        return TRUE;
    }
    void ViewActivated(KVViewKind view) override { calls.push_back(std::string("activated ") + Name(view)); }
    void ShowCurrentLine() override { calls.push_back("current line"); }

protected:
    WINDOWPLACEMENT& PlacementSlot(KVViewKind view) override { return placements[static_cast<int>(view)]; }
};

}  // namespace kvtest
