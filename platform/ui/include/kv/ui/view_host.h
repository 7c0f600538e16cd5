#pragma once
// The program as its view libraries see it. A view library (the spreadsheet, the plotter, the grid, the filter's
// result views) is loaded by a program that keeps the open sessions, the state carried over a reopen of a file,
// the spreadsheet font and the main frame with its status bar and view toolbars. The program implements
// CViewHost and registers it with KVSetViewHost before it calls the views' initialisers; the views ask
// KVGetViewHost for it and know nothing else of the program. Without a program (no host registered) a view
// works on no session and keeps its own defaults.
#include <vector>

#include "kv/export.h"
#include "kv/ui/gdi.h"
#include "kv/ui/wnd.h"

class CFileSession;
class CFrameWnd;
class CStatusBar;
class CToolBar;

// The three views the program starts, with their frames and toolbars.
enum class KVViewKind { SpreadSheet, Plotter, Grid };

// The channels (display positions) the next grid document starts with, each -1 when not preset. With x and y
// both -1 the grid document asks the user.
struct KVGridChannelPreset {
    int data = -1;
    int x = -1;
    int y = -1;
};

// What a file reopened after a rewrite shows again: its line, the channels the plotter showed (in curve order) and
// the grid's channels as the rewritten file numbers them.
struct KVReopenState {
    int line = -1;
    std::vector<int> plotterChannels;
    KVGridChannelPreset grid{0, -1, -1};
};

class KV_EXPORT CViewHost {
public:
    CViewHost() = default;
    CViewHost(const CViewHost&) = delete;
    CViewHost& operator=(const CViewHost&) = delete;
    virtual ~CViewHost();

    // ---- the sessions
    // The open sessions in the order they were opened (the program owns them).
    virtual const std::vector<CFileSession*>& GetSessionList() const = 0;
    // The index of the active session in that list, -1 when none is active.
    virtual int GetActiveIndex() const = 0;
    // The session at the active index, null when none.
    CFileSession* GetActiveSession() const;

    // ---- the reopen of a file (a rewrite closes the file and opens it again)
    // Keeps what the reopened file shows again; from here until the program has reopened the file a reopen is
    // pending.
    virtual void RequestReopen(const KVReopenState& state) = 0;
    // The line the pending reopen shows; -1 when no reopen is pending.
    virtual int PendingReopenLine() const = 0;
    bool ReopenPending() const { return PendingReopenLine() != -1; }
    // The channels the next grid document starts with: those of the reopened file, or as preset.
    virtual KVGridChannelPreset GetGridChannelPreset() const = 0;

    // ---- the placement of a view's frame across a reopen
    // Keeps the frame's placement for the view's frame of the next reopen. A maximised frame is kept as a normal
    // one over the main window's client area, 0.92 of its height.
    void SavePlacement(KVViewKind view, CFrameWnd& frame);
    // While a reopen is pending, gives the frame the placement kept, shown normal and with its top within the
    // main window, and answers true; false, the frame as it was, otherwise.
    bool TakePlacement(KVViewKind view, CFrameWnd& frame);

    // ---- the spreadsheet's font and its colour
    virtual LOGFONT GetSpreadsheetFont() const = 0;
    virtual COLORREF GetSpreadsheetFontColor() const = 0;

    // ---- the main frame
    // The frame's status bar; null when the frame has none (or there is no frame).
    virtual CStatusBar* GetStatusBar() = 0;
    // The frame's toolbar of the view; null when it has not been made.
    virtual CToolBar* GetViewToolBar(KVViewKind view) = 0;
    // Puts the bitmap resource on every button of the grid toolbar that shows image imageIndex, its pixels of the
    // colour transparent made transparent; FALSE, nothing changed, for an unknown bitmap or image, or no bar.
    virtual BOOL ReplaceGridButtonImage(UINT bitmapId, int imageIndex, COLORREF transparent) = 0;
    // The rectangle of the button of the command on the view's toolbar, in the toolbar's client coordinates
    // (TB_GETRECT); FALSE when the bar or the button is not there.
    virtual BOOL GetViewToolBarButtonRect(KVViewKind view, UINT commandId, RECT* rect) = 0;
    // The view has become the active one: the frame shows its toolbar and hides the others'.
    virtual void ViewActivated(KVViewKind view) = 0;
    // The view has made a location current: the frame's line selector shows the active session's current line.
    virtual void ShowCurrentLine() = 0;

protected:
    // Where the placement of the view's frame is kept.
    virtual WINDOWPLACEMENT& PlacementSlot(KVViewKind view) = 0;
};

// Registers the program's host (null to withdraw it). The host stays the caller's.
KV_EXPORT void KVSetViewHost(CViewHost* host);
// The registered host; null when no program registered one.
KV_EXPORT CViewHost* KVGetViewHost();
