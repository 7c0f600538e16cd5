// A program for the real-window check: a main frame with menus and a grid of a million rows, started
// through the program entry like every program of the suite. "--no-window" makes it a program that
// never shows a window (the check must fail on it); "--exit-code N" ends at once with exit code N.
#include <cstdlib>
#include <cstring>

#include "kv/ui/entry.h"
#include "kv/ui/frame.h"
#include "kv/ui/grid.h"
#include "kv/ui/menu.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/view.h"

namespace {

constexpr UINT ID_GRID = 300, ID_VIEW_TOP = 40001;

class DemoFrame : public CFrameWnd {
    DECLARE_MESSAGE_MAP()
public:
    CMenu menu, file, view;
    CGridCtrl grid;
    void OnExit() { DestroyWindow(); }
    void OnTop() { grid.ScrollTo(1, 1); }
    // The grid fills the client area under the menu.
    void PlaceGrid() { KVAddContent(grid.Widget()); }
};
BEGIN_MESSAGE_MAP(DemoFrame, CFrameWnd)
ON_COMMAND(ID_APP_EXIT, &DemoFrame::OnExit)
ON_COMMAND(ID_VIEW_TOP, &DemoFrame::OnTop)
END_MESSAGE_MAP()

class DemoApp : public CWinApp {
public:
    DemoApp() : CWinApp("WindowDemo") { }
    BOOL InitInstance() override
    {
        const auto& args = Arguments();
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--no-window") return FALSE;
            if (args[i] == "--exit-code" && i + 1 < args.size()) {
                m_code = std::atoi(args[i + 1].c_str());
                return FALSE;
            }
        }
        auto* frame = new DemoFrame;
        if (!frame->Create(nullptr, "Kavrel window check", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600))) return FALSE;
        frame->file.CreatePopupMenu();
        frame->file.AppendMenu(MF_STRING, ID_APP_EXIT, "E&xit");
        frame->view.CreatePopupMenu();
        frame->view.AppendMenu(MF_STRING, ID_VIEW_TOP, "&Top");
        frame->menu.CreateMenu();
        frame->menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&frame->file), "&File");
        frame->menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&frame->view), "&View");
        frame->SetMainMenu(&frame->menu);
        CGridCtrl& grid = frame->grid;
        grid.Create(CRect(0, 0, 100, 100), frame, ID_GRID);
        frame->PlaceGrid();
        grid.SetVirtualMode(true);
        grid.SetCallbackFunc([](GV_DISPINFO& info) {
            const int r = info.item.row, c = info.item.col;
            if (r == 0)
                info.item.strText = c == 0 ? "" : "Channel " + std::to_string(c);
            else if (c == 0)
                info.item.strText = std::to_string(r);
            else
                info.item.strText = std::to_string(r * 10 + c);
            if (r > 0 && c == 2) info.item.crBkClr = RGB(255, 255, 160);
        });
        grid.SetColumnCount(8);
        grid.SetRowCount(1000001);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        for (int c = 0; c < 8; ++c) grid.SetColumnWidth(c, 90);
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        return TRUE;
    }
    int ExitInstance() override { return m_code; }

private:
    int m_code = 0;
};

DemoApp theApp;

}  // namespace

KV_PROGRAM_MAIN()
